"use client";
// "Add Record" pressed again while a new row is open must neither lose what was typed nor hold up
// a create that goes on by itself.
import { useEffect, useRef, type RefObject } from "react";
import { toast } from "sonner";

import { NEW_ROW_OPEN, NEW_ROW_OPEN_NOTE } from "./row-notes";

interface AddAgainRow {
  closed: RefObject<boolean>;
  rowRef: RefObject<HTMLElement | null>;
  /** A create of the row goes on by itself: out, held, or waiting to be settled. */
  goesOn: () => boolean;
  typedNew: () => boolean;
  makeRoom: () => void;
}

// A create that goes on by itself (out, held until the connection is back, or waiting to be
// settled) lets the row make way for a new one; what was typed and not yet saved keeps the row,
// and the user is told why.
export function useAddAgain(addAgain: number | undefined, row: AddAgainRow) {
  const addAgainSeen = useRef(addAgain ?? 0);
  useEffect(() => {
    const asked = addAgain ?? 0;
    if (asked === addAgainSeen.current || row.closed.current) return;
    addAgainSeen.current = asked;
    if (row.goesOn()) return row.makeRoom();
    if (row.typedNew()) toast.info(NEW_ROW_OPEN, { id: NEW_ROW_OPEN, description: NEW_ROW_OPEN_NOTE });
    row.rowRef.current?.querySelector<HTMLElement>("input:not([disabled])")?.focus();
  }, [addAgain]); // eslint-disable-line react-hooks/exhaustive-deps
}
