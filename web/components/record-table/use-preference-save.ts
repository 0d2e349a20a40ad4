"use client";

import { useEffect, useRef } from "react";

import type { ColumnTypeConfig } from "@/lib/records/search";
import type { ColumnSizing } from "@/lib/records/table";
import * as ServerApi from "@/lib/server-api";

export const PREFERENCE_SAVE_DELAY_MS = 1000;

/**
 * Saves the column layout 1 s after the last change (and once after the table first shows).
 * Without column types only the order and widths are sent. Not awaited: a failure is logged by the API layer (and handed to
 * `onFailed` when given) and the next change tries again.
 */
export function usePreferenceSave(
  tableId: string | undefined,
  enabled: boolean,
  columnOrder: readonly string[],
  columnSizing: ColumnSizing,
  columnTypes?: ColumnTypeConfig,
  onFailed?: (err: unknown) => void,
) {
  const latest = useRef({ columnOrder, columnSizing, columnTypes, onFailed });
  latest.current = { columnOrder, columnSizing, columnTypes, onFailed };
  useEffect(() => {
    if (!tableId || !enabled) return;
    const timer = setTimeout(() => {
      const { columnOrder: order, columnSizing: sizing, columnTypes: types, onFailed: failed } = latest.current;
      ServerApi.saveTablePreferences(tableId, { columnOrder: [...order], columnSizing: { ...sizing } }, types && { ...types }).catch((err) => failed?.(err));
    }, PREFERENCE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [tableId, enabled, columnOrder, columnSizing, columnTypes]);
}
