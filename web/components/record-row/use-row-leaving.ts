"use client";
// A box or the row is left many ways that are not the user leaving (an open list, a dialog of the
// row, the row letting go of focus as it closes): only real leaves may reach the row's state.
import { useRef, type RefObject } from "react";

import { isWindowInactive } from "@/components/record-table/inputs";
import { heldByDialog, type LeaveRule, type RowEvent, type RowState } from "@/lib/records/row";

import { intoList, whereFocusWent } from "./row-focus";
import type { RecordRowKind, RowValues } from "./types";
import { useFocusedBox } from "./typing-field";

interface LeavingRow {
  kind: RecordRowKind;
  rowRef: RefObject<HTMLElement | null>;
  closed: { readonly current: boolean };
  machine: { readonly current: RowState };
  values: { readonly current: RowValues };
  /** The row is on a stored record. */
  opened: () => boolean;
  setField: (field: string, value: unknown) => void;
  runChecks: (field: string) => unknown;
  checkUnique: (field: string, value: unknown) => Promise<boolean>;
  step: (event: RowEvent) => void;
}

export function useRowLeaving(row: LeavingRow) {
  const { kind, rowRef, closed, machine } = row;
  const lettingGo = useRef(false);
  const focusTarget = useRef<{ el: Element; from: EventTarget | null } | null>(null);

  // The box focused is reported before any key can land: it is the user's from now on.
  useFocusedBox(rowRef, (field, el, from) => {
    if (closed.current) return;
    focusTarget.current = { el, from };
    try {
      row.step({ type: "focus", field });
    } finally {
      focusTarget.current = null;
    }
  });

  // Takes focus out of the row, if it is there, without the blur counting as leaving a field.
  const letGoOfFocus = () => {
    const focused = document.activeElement;
    if (!(focused instanceof HTMLElement) || !rowRef.current?.contains(focused)) return;
    lettingGo.current = true;
    try {
      focused.blur();
    } finally {
      lettingGo.current = false;
    }
  };

  const leave = (field: string, next: EventTarget | null) => {
    // A closed row's boxes lose focus as they leave the page, and a closing save lets go of it:
    // nothing is left to check or save. A dialog the row opened taking the focus is not leaving.
    if (closed.current || lettingGo.current || heldByDialog(machine.current)) return;
    const current = row.values.current[field];
    const cleaned = kind.left ? kind.left(field, current) : current;
    if (cleaned !== current) row.setField(field, cleaned);
    row.runChecks(field);
    const inactive = isWindowInactive();
    const opened = row.opened();
    const isUnique = kind.unique.some((u) => u.field === field);
    // A new row is not created from a field that saves late.
    const createsNew = !opened && kind.createOnLeave === true && !kind.delayedFields.includes(field);
    const saves = (opened || createsNew) && !inactive;
    whereFocusWent(next, rowRef.current, (leavesRow, landed) => {
      // Focus gone into the box's own list has not left the box.
      if (intoList(landed) || closed.current) return;
      // Whether a dialog of the row holds it is the row state's to say (the attach dialog is
      // open from the press on its button): focus on a button of the row has left the box.
      const rule: LeaveRule = !saves || isUnique ? "none" : kind.delayedFields.includes(field) ? "later" : "now";
      row.step({ type: "leave", field, to: leavesRow ? "out" : "row", rule });
      if (isUnique && !heldByDialog(machine.current)) {
        const after: LeaveRule = !saves ? "none" : kind.delayedFields.includes(field) ? "later" : "now";
        void row.checkUnique(field, cleaned).then((free) => {
          if (!closed.current) row.step({ type: "unique", free, to: leavesRow ? "out" : "row", rule: after });
        });
      }
    });
  };

  // From a button of the row (Tab onto it from the last box saved that box): going on out of
  // the row leaves it. Into an open list is not leaving; whether a dialog of the row holds it is
  // the row state's to say.
  const leaveRow = (next: EventTarget | null) => {
    if (closed.current || lettingGo.current) return;
    whereFocusWent(next, rowRef.current, (leavesRow, landed) => {
      if (leavesRow && !intoList(landed) && !closed.current) row.step({ type: "leave-row" });
    });
  };

  return { focusTarget, letGoOfFocus, leave, leaveRow };
}
