"use client";

import { useEffect, useRef } from "react";

import { takeStored } from "@/lib/admin/edited-form";
import type { ColumnTypeConfig } from "@/lib/records/search";
import type { ColumnSizing } from "@/lib/records/table";
import * as ServerApi from "@/lib/server-api";
import type { TablePreferences } from "@/lib/server-api";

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

// A layout as an edited form: the order is one field, each column's width and type one each.
type LayoutFields = Record<string, unknown>;
function fieldsOf(l: SavedLayout | null | undefined): LayoutFields {
  const out: LayoutFields = {};
  if (l?.columnOrder) out.order = savedOrder(l.columnOrder);
  for (const [id, w] of Object.entries(l?.columnSizing ?? {})) out[`w:${id}`] = w;
  for (const [id, t] of Object.entries(l?.columnTypes ?? {})) out[`t:${id}`] = t;
  return out;
}
function layoutOf(fields: LayoutFields): Required<SavedLayout> {
  const columnSizing: ColumnSizing = {};
  const columnTypes: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(fields)) {
    if (k.startsWith("w:")) columnSizing[k.slice(2)] = v as number;
    else if (k.startsWith("t:")) columnTypes[k.slice(2)] = v;
  }
  return { columnOrder: (fields.order as string[] | undefined) ?? [], columnSizing, columnTypes: columnTypes as ColumnTypeConfig };
}
const storedLayout = (p: TablePreferences | null): SavedLayout => ({
  columnOrder: p?.settings?.columnOrder ?? undefined,
  columnSizing: p?.settings?.columnSizing ?? undefined,
  columnTypes: (p?.columnTypes as ColumnTypeConfig | null | undefined) ?? undefined,
});

/**
 * Saves the column layout 1 s after the last change (and once after the table first shows): the
 * stored layout read just before, with this window's changes over it. Without column types only
 * the order and widths are sent. A layout the server already holds
 * (`stored`, or the last one sent) is not sent again: columns that come and go as the table
 * learns its permissions set the layout back to what it was read as, and the selection column is
 * not saved at all. Not awaited: a failure is
 * logged by the API layer (and handed to `onFailed` when given) and the next change tries again.
 * What the other window saved is shown at once (`onMerged`), unless this window's layout moved on
 * during the read: the next save takes it in then.
 */
export function usePreferenceSave(
  tableId: string | undefined,
  enabled: boolean,
  columnOrder: readonly string[],
  columnSizing: ColumnSizing,
  columnTypes?: ColumnTypeConfig,
  { onFailed, onMerged, stored }: { onFailed?: (err: unknown) => void; onMerged?: (layout: Required<SavedLayout>) => void; stored?: SavedLayout } = {},
) {
  const latest = useRef({ columnOrder, columnSizing, columnTypes, onFailed, onMerged });
  latest.current = { columnOrder, columnSizing, columnTypes, onFailed, onMerged };
  const held = useRef<string | null>(stored ? layoutText(tableId, stored) : null);
  // The layout as last read or sent: what this window changed is told apart from it.
  const base = useRef<LayoutFields>(fieldsOf(stored));
  useEffect(() => {
    if (!tableId || !enabled) return;
    const timer = setTimeout(async () => {
      const { columnOrder: order, columnSizing: sizing, columnTypes: types, onFailed: failed } = latest.current;
      const text = layoutText(tableId, { columnOrder: order, columnSizing: sizing, columnTypes: types });
      if (text === held.current) return;
      held.current = text;
      try {
        // One layout per user and table: read just before, it keeps what the user's other
        // window saved meanwhile, and only this window's changes go over it.
        const now = fieldsOf(storedLayout(await ServerApi.getTablePreferences(tableId)));
        const mine = fieldsOf({ columnOrder: order, columnSizing: sizing, columnTypes: types });
        const sent = takeStored({ base: base.current, values: mine }, now).values;
        const l = layoutOf(sent);
        await ServerApi.saveTablePreferences(tableId, { columnOrder: [...l.columnOrder], columnSizing: l.columnSizing }, types && { ...l.columnTypes });
        base.current = sent;
        const shown = latest.current;
        const merged = layoutText(tableId, { ...l, columnTypes: types && l.columnTypes });
        if (merged !== text && held.current === text && layoutText(tableId, shown) === text) {
          held.current = merged;
          shown.onMerged?.(l);
        }
      } catch (err) {
        if (held.current === text) held.current = null;
        failed?.(err);
      }
    }, PREFERENCE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [tableId, enabled, columnOrder, columnSizing, columnTypes]);
}
