"use client";

// Deleting a statement file. The server is always asked first which records the deletion would
// unlink, whatever the page shows: lines of another year can be matched too. With anything to
// unlink the dialog shows the unlinks and deletes with force; otherwise the plain confirmation box
// asks, and the file is deleted without force (the server refuses if a match appeared meanwhile).
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";

import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { AppLogger } from "@/lib/logger";
import { deletedMessage, deleteQuestion, fileName, type StatementFileEntry } from "@/lib/reconciliation/statement-files";
import * as ServerApi from "@/lib/server-api";
import type { StatementImportDeletePreview } from "@/lib/server-api";

export function useStatementFileDelete(onDeleted: (batchId: string) => void) {
  const [deleting, setDeleting] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<StatementFileEntry | null>(null);
  const [preview, setPreview] = useState<StatementImportDeletePreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Bumped by every start and by closing: a preview answer for an earlier one is dropped.
  const tag = useRef(0);

  const reset = useCallback(() => {
    tag.current++;
    setDeleting(null);
    setConfirming(null);
    setPreview(null);
    setLoading(false);
    setError(null);
  }, []);

  const remove = useCallback(
    async (entry: StatementFileEntry, force: boolean) => {
      setDeleting(entry.id);
      try {
        const result = await ServerApi.deleteStatementImport(entry.id, force);
        toast.success(deletedMessage(result, fileName(entry)));
        setConfirming(null);
        setPreview(null);
        onDeleted(entry.id);
      } catch (err) {
        logWriteError("[Reco] Delete import failed:", err);
        toastWriteError(err);
      } finally {
        setDeleting(null);
      }
    },
    [onDeleted],
  );

  // `reconciled`: matched lines of this file on the page; then the unlink view opens at once.
  const start = useCallback(
    async (entry: StatementFileEntry, reconciled: number, lines: number) => {
      const t = ++tag.current;
      setPreview(null);
      setError(null);
      if (reconciled > 0) {
        setConfirming(entry);
        setLoading(true);
      } else setDeleting(entry.id);
      let answer: StatementImportDeletePreview;
      try {
        answer = await ServerApi.previewDeleteStatementImport(entry.id);
      } catch (err) {
        if (t !== tag.current) return;
        AppLogger.error("[Reco] Delete preview failed:", err);
        if (reconciled > 0) {
          setError(ServerApi.formatError(err));
          setLoading(false);
        } else {
          toastWriteError(err);
          setDeleting(null);
        }
        return;
      }
      if (t !== tag.current) return;
      if (reconciled > 0 || answer.unlinks.length > 0) {
        setConfirming(entry);
        setPreview(answer);
        setLoading(false);
        setDeleting(null);
        return;
      }
      const n = typeof answer.lines === "number" ? answer.lines : lines;
      if (!window.confirm(deleteQuestion(entry, n))) {
        setDeleting(null);
        return;
      }
      await remove(entry, false);
    },
    [remove],
  );

  const cancel = useCallback(() => {
    tag.current++;
    setConfirming(null);
    setPreview(null);
    setLoading(false);
    setError(null);
  }, []);

  return { deleting, confirming, preview, loading, error, start, remove, cancel, reset };
}
