"use client";
// Column order and widths of the statement table: read once from the preferences, then saved a
// second after the last change. Nothing is saved before the read, nor over preferences that
// could not be read.
import type { ColumnSizingState } from "@tanstack/react-table";
import { useCallback, useLayoutEffect, useState } from "react";

import { useColumnLayout } from "@/components/record-table/use-column-layout";
import { usePreferenceSave } from "@/components/record-table/use-preference-save";
import { AppLogger } from "@/lib/logger";
import { COLUMN_IDS, DEFAULT_WIDTHS, readRecoLayout, RECO_TABLE_ID } from "@/lib/reconciliation/layout";
import * as ServerApi from "@/lib/server-api";

import { takeEarlyPrefs } from "./early-answers";

const logSaveFailure = (err: unknown) => AppLogger.error("[Reco] Prefs save failed:", err);

export function useRecoLayout() {
  const layout = useColumnLayout(COLUMN_IDS, () => ({ order: [...COLUMN_IDS], sizing: { ...DEFAULT_WIDTHS }, types: {} }));
  const { setColumnOrder, setColumnSizing } = layout;
  const [read, setRead] = useState<"pending" | "read" | "failed">("pending");
  // What the read gave: saving starts with the first change after it.
  const [baseline, setBaseline] = useState<{ order: unknown; sizing: unknown } | null>(null);
  // Asked for as the page commits (or as its link was followed), before its lines: the server
  // answers in turn, and this answer is short.
  useLayoutEffect(() => {
    let live = true;
    (takeEarlyPrefs() ?? ServerApi.getTablePreferences(RECO_TABLE_ID))
      .then((stored) => {
        if (!live) return;
        const got = readRecoLayout(stored);
        setColumnOrder(got.columnOrder);
        setColumnSizing(got.columnSizing as ColumnSizingState);
        setBaseline({ order: got.columnOrder, sizing: got.columnSizing });
        setRead("read");
      })
      .catch((err) => {
        AppLogger.error("[Reco] Prefs load failed:", err);
        if (live) setRead("failed");
      });
    return () => {
      live = false;
    };
  }, [setColumnOrder, setColumnSizing]);
  const changed = baseline !== null && (baseline.order !== layout.columnOrder || baseline.sizing !== layout.columnSizing);
  // What the user's other window saved, taken in by a save's read, is shown at once.
  const onMerged = useCallback(
    (l: { columnOrder: readonly string[]; columnSizing: unknown }) => {
      const got = readRecoLayout({ settings: { columnOrder: l.columnOrder, columnSizing: l.columnSizing } });
      // What is already shown stays the same object: the save is not made again for it.
      setColumnOrder((o) => (JSON.stringify(o) === JSON.stringify(got.columnOrder) ? o : got.columnOrder));
      setColumnSizing((s) => (JSON.stringify(s) === JSON.stringify(got.columnSizing) ? s : (got.columnSizing as ColumnSizingState)));
    },
    [setColumnOrder, setColumnSizing],
  );
  usePreferenceSave(RECO_TABLE_ID, read === "read" && changed, layout.columnOrder, layout.columnSizing, undefined, { onFailed: logSaveFailure, onMerged });
  return { ...layout, prefsLoaded: read !== "pending" };
}
