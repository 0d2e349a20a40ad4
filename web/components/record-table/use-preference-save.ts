"use client";

import { useEffect, useRef } from "react";

import type { ColumnTypeConfig } from "@/lib/records/search";
import type { ColumnSizing } from "@/lib/records/table";
import * as ServerApi from "@/lib/server-api";

export const PREFERENCE_SAVE_DELAY_MS = 1000;

/** A layout as it is saved. */
export interface SavedLayout {
  columnOrder?: readonly string[];
  columnSizing?: ColumnSizing;
  columnTypes?: ColumnTypeConfig;
}

// The selection column comes and goes with the user's delete right (and goes while the page
// connection is down), and is always drawn first: it is not part of the saved order, so its
// coming and going saves nothing.
const savedOrder = (order: readonly string[]) => order.filter((id) => id !== "select");

const layoutText = (tableId: string | undefined, l: SavedLayout) =>
  JSON.stringify([tableId ?? null, l.columnOrder ? savedOrder(l.columnOrder) : null, l.columnSizing ?? null, l.columnTypes ?? null]);

/**
 * Saves the column layout 1 s after the last change (and once after the table first shows).
 * Without column types only the order and widths are sent. A layout the server already holds
 * (`stored`, or the last one sent) is not sent again: columns that come and go as the table
 * learns its permissions set the layout back to what it was read as, and the selection column is
 * not saved at all. Not awaited: a failure is
 * logged by the API layer (and handed to `onFailed` when given) and the next change tries again.
 */
export function usePreferenceSave(
  tableId: string | undefined,
  enabled: boolean,
  columnOrder: readonly string[],
  columnSizing: ColumnSizing,
  columnTypes?: ColumnTypeConfig,
  { onFailed, stored }: { onFailed?: (err: unknown) => void; stored?: SavedLayout } = {},
) {
  const latest = useRef({ columnOrder, columnSizing, columnTypes, onFailed });
  latest.current = { columnOrder, columnSizing, columnTypes, onFailed };
  const held = useRef<string | null>(stored ? layoutText(tableId, stored) : null);
  useEffect(() => {
    if (!tableId || !enabled) return;
    const timer = setTimeout(() => {
      const { columnOrder: order, columnSizing: sizing, columnTypes: types, onFailed: failed } = latest.current;
      const text = layoutText(tableId, { columnOrder: order, columnSizing: sizing, columnTypes: types });
      if (text === held.current) return;
      held.current = text;
      ServerApi.saveTablePreferences(tableId, { columnOrder: savedOrder(order), columnSizing: { ...sizing } }, types && { ...types }).catch((err) => {
        if (held.current === text) held.current = null;
        failed?.(err);
      });
    }, PREFERENCE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [tableId, enabled, columnOrder, columnSizing, columnTypes]);
}
