"use client";
// The year's statement lines with their links, the imports and the server's preview: loaded in
// parallel on opening and per year, kept current by the server's pushes. A refused list is kept
// with its reason, so the page shows the refusal with Retry rather than an empty statement.
import { startTransition, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { holdAnswer, takeAlong } from "@/lib/held-answer";
import { applyDataChanged, type RecoState } from "@/lib/reconciliation/data-changed";
import type { ReconciliationPreview, ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";
import * as ServerApi from "@/lib/server-api";

import { takeEarlyData } from "./early-answers";

export function useReconciliationData(year: number) {
  const [rows, setRows] = useState<ReconciliationRow[]>([]);
  const [imports, setImports] = useState<StatementImport[]>([]);
  const [preview, setPreview] = useState<ReconciliationPreview | null>(null);
  const [loading, setLoading] = useState(true);
  // The year the rows were loaded for, and why the last load of the lines or of the files failed.
  const [loadedYear, setLoadedYear] = useState<number | null>(null);
  const [linesError, setLinesError] = useState<string | null>(null);
  const [importsError, setImportsError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  // What the pushes apply to: every change goes here first, then to the state. Never taken from
  // a render, which may still show rows without a push whose update has not been drawn yet.
  const stateRef = useRef<RecoState>({ rows, imports });
  const setBoth = useCallback((next: RecoState) => {
    stateRef.current = next;
    setRows(next.rows);
    setImports(next.imports);
  }, []);
  const takeImports = useCallback((next: StatementImport[]) => {
    stateRef.current = { ...stateRef.current, imports: next };
    setImports(next);
  }, []);

  // Each load is tagged: an answer for an earlier year or an earlier load is dropped.
  const loadTag = useRef(0);
  const previewTag = useRef(0);
  const refreshPreview = useCallback(async () => {
    const tag = ++previewTag.current;
    try {
      const p = await ServerApi.previewReconciliation();
      if (tag === previewTag.current) setPreview(p);
    } catch (err) {
      AppLogger.error("[Reco] Preview refresh failed:", err);
      throw err;
    }
  }, []);
  const refreshImports = useCallback(async () => {
    try {
      takeImports(await ServerApi.getStatementImports());
      setImportsError(null);
    } catch (err) {
      AppLogger.error("[Reco] Imports refresh failed:", err);
      // A list that could not be read stays refused, with the latest reason.
      setImportsError((was) => (was === null ? null : ServerApi.formatError(err)));
    }
  }, [takeImports]);

  // Asked for as the page commits, not after its first paint; on opening, taken as asked for when
  // the page's link was followed.
  useLayoutEffect(() => {
    const tag = ++loadTag.current;
    const ptag = ++previewTag.current;
    setLoading(true);
    const early = takeEarlyData(year);
    // The lines are taken as soon as they come (the view stays hidden while loading), so the table
    // is built while the preview, the slower answer, is still on its way.
    const lines = (early?.lines ?? ServerApi.getBankStatements(year)).then((r) => {
      if (tag === loadTag.current) {
        stateRef.current = { ...stateRef.current, rows: r };
        setRows(r);
        setLoadedYear(year);
        setLinesError(null);
      }
      return r;
    });
    // A refused file list is no list: the files dialog says so instead of listing none. The list
    // waits for the others: a push after it came is laid over it, and one that has the files read
    // again leaves it to that read.
    type Files = { list: StatementImport[] | null; error: string | null; readAgain?: true };
    const imps = holdAnswer<Files>(
      (early?.imports ?? ServerApi.getStatementImports()).then(
        (i) => ({ list: i, error: null }),
        (err) => (AppLogger.error("[Reco] Statement imports fetch failed:", err), { list: null, error: ServerApi.formatError(err) }),
      ),
      (files, detail) => {
        const change = files.list && !files.readAgain ? applyDataChanged({ rows: [], imports: files.list }, detail) : null;
        if (!change) return files;
        return change.refetchImports ? { ...files, readAgain: true } : { ...files, list: change.state.imports };
      },
    );
    const prev = (early?.preview ?? ServerApi.previewReconciliation()).catch((err) => (AppLogger.error("[Reco] Initial preview failed:", err), null));
    takeAlong(imps, Promise.all([lines, prev]))
      .then(([i, [, p]]) => {
        if (tag !== loadTag.current) return;
        if (!i.readAgain) {
          if (i.list) takeImports(i.list);
          setImportsError(i.error);
        }
        if (ptag === previewTag.current) setPreview(p);
      })
      .catch((err) => {
        if (tag !== loadTag.current) return;
        const message = ServerApi.formatError(err);
        setLinesError(message);
        toast.error(message);
      })
      .finally(() => {
        if (tag === loadTag.current) setLoading(false);
      });
  }, [year, attempt, takeImports]);

  /** Asks for the year's lines, files and preview again after a refused load. */
  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  useEffect(() => {
    const onChange = (e: Event) => {
      const change = applyDataChanged(stateRef.current, (e as CustomEvent).detail);
      if (!change) return;
      startTransition(() => {
        setRows(change.state.rows);
        setImports(change.state.imports);
      });
      stateRef.current = change.state;
      if (change.refetchImports) void refreshImports();
      if (change.refetchPreview) void refreshPreview().catch(() => {});
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [refreshImports, refreshPreview]);

  /** After a statement file was deleted here: its lines and the file leave the page. */
  const removeImport = useCallback((importBatchId: string, deletedIds?: readonly string[]) => {
    const change = applyDataChanged(stateRef.current, { type: "BankStatement", action: "importDeleted", importBatchId, deletedIds });
    if (change) setBoth(change.state);
  }, [setBoth]);

  /**
   * After a statement was imported here: the server tells only the other windows, so its added
   * lines join the page as its push would bring them, and the files are read again.
   */
  const takeImport = useCallback(
    (added: readonly unknown[]) => {
      const change = applyDataChanged(stateRef.current, { type: "BankStatement", action: "import", data: added });
      if (change) setBoth(change.state);
      void refreshImports();
    },
    [setBoth, refreshImports],
  );


  // The refusal stands while the rows shown are not the year's own.
  const loadError = loadedYear === year ? null : linesError;

  // After a reconnection the lines, the files and the preview are read again in place (the page
  // stays shown); a year whose lines were never read is loaded as on Retry.
  useReadAgain("reconciliation", () => {
    if (loadedYear !== year) return retry();
    const tag = ++loadTag.current;
    void ServerApi.getBankStatements(year).then(
      (r) => tag === loadTag.current && startTransition(() => setBoth({ ...stateRef.current, rows: r })),
      (err) => AppLogger.error("[Reco] Lines refresh failed:", err),
    );
    void refreshImports();
    void refreshPreview().catch(() => {});
  });
  return { rows, imports, preview, loading, loadError, importsError, retry, refreshPreview, refreshImports, removeImport, takeImport };
}
