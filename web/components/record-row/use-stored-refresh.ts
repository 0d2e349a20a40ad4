"use client";
// Another user's save of the record an open row is on, taken into the row: a field this user has
// not touched takes the stored value (the other's change shows, and is not sent back); one the
// user changed, or is typing in (the focused box they typed in, even back to the stored text, or
// a date box whose text is not yet a date), keeps what they have, and they are told that the
// stored value moved and what the row does with what they typed.
import { useEffect, type RefObject } from "react";
import { toast } from "sonner";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { fillNarration, type NarrationField } from "@/lib/narrations";
import { historyFieldOf } from "@/lib/records/history-entries";
import type { MaskedDateStatus } from "@/lib/records/inline";
import { listValue } from "@/lib/records/list-values";
import { isOlderState, takeStoredValues, type RowEffect } from "@/lib/records/row";
import { onOtherWindowNote, otherWindowValue, ownStoredValue, writeUnknown } from "@/lib/writes/own-writes";

import type { RecordRowKind, RowValues } from "./types";

interface RowRefs {
  record: RefObject<TableRecord | undefined>;
  /** The row's own save answer last taken as its record. */
  answered: RefObject<TableRecord | undefined>;
  closed: RefObject<boolean>;
  /** The JSON text of the values the row opened or last saved with. */
  snapshot: RefObject<string>;
  values: RefObject<RowValues>;
  dateStatus: RefObject<Record<string, MaskedDateStatus | undefined>>;
  /** Tells the row's state which fields the push moved; answers what to take, hold and tell. */
  pushed(moved: readonly string[], mine: readonly string[]): RowEffect[];
  /** The row's save is out with what it shows, or one waits to go: nothing is left for the user to send. */
  sendsItself(): boolean;
  autoFilled: RefObject<string | null>;
  columns(): InlineRowProps<TableRecord>["columns"];
  setValues(next: RowValues): void;
}

const json = (v: unknown) => JSON.stringify(v);

// Answers how to hand the row a copy of its record read on its own (after a reconnection), as the
// list hands one.
export function useStoredRefresh(kind: RecordRowKind, fresh: TableRecord | undefined, row: RowRefs): (fresh: TableRecord) => void {
  useEffect(() => take(fresh), [fresh]); // eslint-disable-line react-hooks/exhaustive-deps

  function take(fresh: TableRecord | undefined) {
    const before = row.record.current;
    if (!fresh || fresh === before) return;
    // The list takes every push; it can only lag behind the row's own answer, stamped by the
    // server after the copy the list still shows.
    if (before && before === row.answered.current && isOlderState(fresh, before)) return;
    row.record.current = fresh;
    if (row.closed.current) return;
    const stored = kind.valuesOf(fresh);
    const base = JSON.parse(row.snapshot.current) as RowValues;
    const now = row.values.current;
    const moved = Object.keys(stored).filter((f) => json(stored[f]) !== json(base[f]));
    // What this page's own writes stored is not another user's change.
    const effects = row.pushed(moved, moved.filter((f) => ownStoredValue(kind.kind, fresh, f)));
    const taking = new Set(effects.flatMap((e) => (e.type === "take" ? e.fields : [])));
    const held = new Set(effects.flatMap((e) => (e.type === "hold" ? e.fields : [])));
    // A date box whose text is not yet a date keeps it too.
    const keep = new Set(moved.filter((f) => !taking.has(f)));
    for (const [f, st] of Object.entries(row.dateStatus.current)) if (st === "partial" || st === "invalid") keep.add(f);
    const taken = takeStoredValues(base, now, stored, keep);
    const earlier = before ? kind.valuesOf(before) : base;
    const told = new Set(effects.flatMap((e) => (e.type === "tell" ? e.fields : [])));
    // Only a column the user is shown is named to them: a field the row keeps out of sight (a
    // clerk's narration, built from the amount) moves with the fields they are told of.
    const shown = new Set(row.columns().map((c) => historyFieldOf(c.id)));
    const tell = taken.conflicts.filter(
      (f) => shown.has(f) && (told.has(f) || !held.has(f)) && json(stored[f]) !== json(earlier[f]) && json(now[f]) !== json(stored[f]),
    );
    // A value this page's own write stored (its late echo, a read after a drop) is the user's own.
    const own = tell.filter((f) => ownStoredValue(kind.kind, fresh, f));
    // A value the user's other window stored is theirs too, never another user's.
    const inOther = tell.filter((f) => !own.includes(f) && otherWindowValue(kind.kind, fresh, f));
    const others = tell.filter((f) => !own.includes(f) && !inOther.includes(f));
    if (others.length > 0) tellOthers(others, stored, fresh, others.some((f) => !held.has(f)));
    if (inOther.length > 0) tellStoredMoved(inOther, stored, fresh, inOther.some((f) => !held.has(f)), "window");
    if (own.length > 0) tellStoredMoved(own, stored, fresh, own.some((f) => !held.has(f)), "page");
    let next = taken.values;
    // A field typed in keeps what was typed over the other's value: its base moves to theirs, so
    // a save sends it even when it is what the row opened with. A box held keeps its base: it
    // takes their value once it is left untyped.
    let nextBase = taken.base;
    for (const f of taken.conflicts) if (!held.has(f) && keep.has(f)) nextBase = { ...nextBase, [f]: stored[f] };
    if (nextBase === base) return;
    row.snapshot.current = json(nextBase);
    if (next === now) return;
    if (kind.buildNarration) {
      if (next.narration !== now.narration) {
        // A narration taken from the record is the row's own while it is what the values build.
        const taken = String(next.narration ?? "");
        row.autoFilled.current = taken !== "" && kind.buildNarration(next) === taken ? taken : null;
      } else if (json(now.narration) !== json(base.narration)) {
        // The row's own narration, already changed by this user's edit, follows the values taken in.
        const current: NarrationField = { narration: String(now.narration ?? ""), autoFilled: row.autoFilled.current };
        const filled = fillNarration(current, kind.buildNarration(next), { showPlaceholder: kind.narrationPlaceholder });
        if (filled !== current) {
          next = { ...next, narration: filled.narration };
          row.autoFilled.current = filled.autoFilled;
        }
      }
    }
    row.setValues(next);
  }

  // Another user stored a field this user is changing: what they type stays, and they are told
  // what the row does with it. A save out with it, or waiting to go after the row's save, sends
  // it over the stored value; a save held behind the record's unanswered write goes over this
  // page's own value, but is kept from anyone else's until the user saves again; else saving is
  // theirs to do.
  const tellStoredMoved = (fields: readonly string[], stored: RowValues, fresh: TableRecord, typed: boolean, by: "another" | "page" | "window" = "another", id?: string | number) => {
    const named = fields.map((f) => `${labelOf(row.columns(), f)} is now ${shownValue(f, stored[f])}`).join("; ");
    const own = by === "page";
    const goes = row.sendsItself();
    const keptFrom = goes && !own && writeUnknown(kind.kind, fresh.id);
    const theirNote = by === "window" ? [WINDOW_SENDING_NOTE, WINDOW_KEPT_NOTE, OWN_STORED_NOTE] : [SENDING_NOTE, KEPT_NOTE, STORED_MOVED_NOTE];
    const note = !typed ? STORED_HELD_NOTE : own ? (goes ? OWN_SENDING_NOTE : OWN_STORED_NOTE) : theirNote[keptFrom ? 1 : goes ? 0 : 2];
    const title = own ? OWN_STORED : by === "window" ? OTHER_WINDOW : STORED_MOVED;
    return toast.warning(`${title}: ${named}`, { id, description: note, duration: TOLD_MS });
  };

  // The user's other window notes its write in the storage the windows share, and that note may
  // come after the server's push of it: another user is named only once it had a moment to come,
  // and a note later still names the fields again as the user's own.
  const tellOthers = (fields: readonly string[], stored: RowValues, fresh: TableRecord, typed: boolean) => {
    let rest = fields;
    let told: string | number | undefined;
    const stop = onOtherWindowNote(() => {
      const theirs = rest.filter((f) => otherWindowValue(kind.kind, fresh, f));
      if (theirs.length === 0) return;
      rest = rest.filter((f) => !theirs.includes(f));
      tellStoredMoved(theirs, stored, fresh, typed, "window", told);
      if (told !== undefined && rest.length > 0) told = tellStoredMoved(rest, stored, fresh, typed);
      if (rest.length === 0) stop();
    });
    setTimeout(() => {
      if (rest.length > 0) told = tellStoredMoved(rest, stored, fresh, typed);
    }, NOTE_WAIT_MS);
    setTimeout(stop, TOLD_MS);
  };

  return take;
}

const TOLD_MS = 10_000;
// Long enough for the other window's note to cross the storage after its push.
const NOTE_WAIT_MS = 400;

const STORED_MOVED = "Another user changed this record";
const STORED_MOVED_NOTE = "What you typed is kept: saving it replaces their value.";
// The row's save is out with what it shows, or goes once the one before it is answered.
export const SENDING_NOTE = "What you typed is being sent now, over their value.";
// The row's save waits behind its unanswered write, and does not go over another's change unasked.
export const KEPT_NOTE = "What you typed is kept in the row; your waiting save will not send it over their value. Press Enter to save it.";
export const WINDOW_KEPT_NOTE = "What you typed is kept in the row; your waiting save will not send it over that value. Press Enter to save it.";
const OWN_STORED = "Your earlier save is stored";
export const OTHER_WINDOW = "Your other window changed this record";
const OWN_STORED_NOTE = "What you typed is kept: saving it replaces that value.";
// The row's save (held behind that write, or out) goes by itself: nothing is left for the user to do.
export const OWN_SENDING_NOTE = "What you typed after it is being sent now, over that value.";
// The row's save is out with what it shows, or goes once the one before it is answered.
export const WINDOW_SENDING_NOTE = "What you typed in this window is being sent, over that value.";
const STORED_HELD_NOTE = "The box you are in keeps what it shows until you leave it.";

// A column's header as the user reads it, else the field's name.
export function labelOf(columns: InlineRowProps<TableRecord>["columns"], field: string): string {
  const header = columns.find((c) => c.id === field)?.columnDef.header;
  return typeof header === "string" && header !== "" ? header : field;
}

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// A value as a user reads it: an amount or a date as its column shows it, another day as
// dd/MM/yyyy, nothing as "empty".
function shownValue(field: string, v: unknown): string {
  if (v === null || v === undefined || v === "") return "empty";
  const listed = listValue(field, v);
  if (listed !== null) return listed;
  const day = typeof v === "string" ? ISO_DAY.exec(v) : null;
  return day ? `${day[3]}/${day[2]}/${day[1]}` : String(v);
}
