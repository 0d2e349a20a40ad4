// The row's state only says what is to happen; this is where its effects meet the page, so the
// state stays free of toasts, timers and the list.
import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { selectOnFocus } from "@/components/record-table/inputs";
import { AppLogger } from "@/lib/logger";
import type { RowEffect, RowEvent } from "@/lib/records/row";
import { otherWindowValue } from "@/lib/writes/own-writes";
import { readStoredYear } from "@/lib/year";

import { recordLabel } from "./create-texts";
import { tellKept, tellKeptClosed, tellNotSaved } from "./row-notes";
import type { RecordRowKind, RowValues } from "./types";
import { labelOf } from "./use-stored-refresh";

const json = (v: unknown) => JSON.stringify(v);

export interface EffectRow {
  kind: RecordRowKind;
  values: { readonly current: RowValues };
  record: { readonly current: TableRecord | undefined };
  snapshot: { current: string };
  closed: { readonly current: boolean };
  mounted: { readonly current: boolean };
  openedYear: { readonly current: number };
  focusTarget: { readonly current: { el: Element; from: EventTarget | null } | null };
  columns: () => InlineRowProps<TableRecord>["columns"];
  /** The list's read of what the server holds, when the row is in one. */
  readStored: (() => Promise<unknown>) | null;
  tellWait: () => void;
  saveNow: (close: boolean) => void;
  saveLater: () => void;
  setUnsavedOpen: (open: boolean) => void;
  cancel: () => void;
  setValues: (next: RowValues) => void;
  refreshShown: () => void;
  step: (event: RowEvent) => void;
}

export function carryEffect(row: EffectRow, effect: RowEffect) {
  switch (effect.type) {
    case "wait":
      return row.tellWait();
    case "save":
      return row.saveNow(effect.close);
    case "save-later":
      return row.saveLater();
    case "unsaved": {
      // A new row taken away (the working year changed in another window, another page) keeps
      // nothing of what was typed: the user is told what was not saved.
      const year = readStoredYear();
      const why = year !== row.openedYear.current ? ` The working year changed to ${year}.` : "";
      tellNotSaved(recordLabel(row.values.current) || "The new record", why);
      return;
    }
    case "ask":
      return row.setUnsavedOpen(true);
    case "close":
      row.setUnsavedOpen(false);
      if (effect.read && row.readStored) return closeOnStored(row, row.readStored);
      return row.cancel();
    case "take":
      return takeWaiting(row, effect.fields);
    case "select":
      if (row.focusTarget.current) selectOnFocus(row.focusTarget.current.el, row.focusTarget.current.from);
      return;
    case "kept": {
      const { kind } = row;
      const labels = effect.fields.map((f) => labelOf(row.columns(), f));
      const stored = row.record.current;
      const theirWindow = stored !== undefined && effect.fields.every((f) => otherWindowValue(kind.kind, stored, f));
      if (row.mounted.current) return void tellKept(labels, theirWindow);
      // The row is gone: the note names the record, and sending it anyway needs no row.
      tellKeptClosed(recordLabel(row.values.current) || `A ${kind.noun}`, labels, theirWindow ? "your other window" : "another user", () => row.step({ type: "enter", close: true }));
      return;
    }
    case "hold":
    case "tell":
      return;
  }
}

// Another user's values that waited while their box held the focus go in once it is left, into
// the fields the user did not type in.
function takeWaiting(row: EffectRow, fields: readonly string[]) {
  const stored = row.record.current ? row.kind.valuesOf(row.record.current) : null;
  if (!stored || row.closed.current) return;
  const base = JSON.parse(row.snapshot.current) as RowValues;
  let next = row.values.current;
  let nextBase = base;
  for (const field of fields) {
    if (json(next[field]) !== json(base[field])) continue;
    next = { ...next, [field]: stored[field] };
    nextBase = { ...nextBase, [field]: stored[field] };
  }
  if (next === row.values.current) return;
  row.snapshot.current = json(nextBase);
  row.setValues(next);
  row.refreshShown();
}

// The row stops saving and goes at once, and the list reads what the server holds: a row kept
// open for that read (long after a drop) would take keys only to throw them away. A read that
// fails leaves the list to its next read (after a reconnection, or the write's settling).
function closeOnStored(row: EffectRow, read: () => Promise<unknown>) {
  void read().catch((error) => AppLogger.warn("Could not read the record's stored state:", error));
  row.cancel();
}
