"use client";
// Who saved each field of a form whose stored value moved, and that value: the push's sender where
// a push told of it, asked when the note is made (the other window's note of its write may reach
// this window's storage after its push); else, for a value only a read showed, this user's other
// window where it sent that value, another administrator where not.
import { useRef } from "react";

import type { FormValues } from "@/lib/admin/edited-form";
import { sentByOwnWindow, type OwnWrites } from "@/lib/admin/overwrites";
import { otherWindowSent } from "@/lib/server-api";

/** Names who saved a field, asked when a note is made. */
export type Who = () => string;

export const ANOTHER = "another administrator";
const OTHER_WINDOW = "your other window";
const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export function useWhoSaved<F extends FormValues>(ownWrites?: OwnWrites<F>) {
  const whose = useRef<Record<string, { by?: Who; value: unknown }>>({});
  const owns = useRef(ownWrites);
  owns.current = ownWrites;
  const sentHere = (field: string, value: unknown) => !!owns.current && sentByOwnWindow(owns.current, otherWindowSent, field, value);

  /** Who saved the field's value noted last. */
  const nameOf = (field: string | undefined): string => {
    const w = field === undefined ? undefined : whose.current[field];
    if (!w) return ANOTHER;
    return w.by?.() ?? (sentHere(field!, w.value) ? OTHER_WINDOW : ANOTHER);
  };
  /** Who saved `value` of a field: a later read may have shown the field otherwise since. */
  const nameFor = (field: string, value: unknown): string => {
    const w = whose.current[field];
    return w && same(w.value, value) ? nameOf(field) : sentHere(field, value) ? OTHER_WINDOW : ANOTHER;
  };
  /** Notes a field's stored value and who a push named for it; a read showing the value a push told of keeps the push's sender. */
  const note = (field: string, value: unknown, by?: Who) => {
    const before = whose.current[field];
    whose.current[field] = { by: by ?? (before && same(before.value, value) ? before.by : undefined), value };
  };
  return { nameOf, nameFor, note };
}
