"use client";
// A stored record like the row's create that is not known to be its own (another user's, or
// whose it cannot be told): the user decides before anything more is sent. Keeping it or creating
// anyway ends the wait for the row's own create; staying keeps waiting for it.
import { useRef, useState } from "react";

import { requestRecordFocus } from "@/lib/records/focus-handoff";
import type { RecordKind } from "@/lib/server-api";

import { nextSlNoIfHeld } from "./create-checks";
import { matchText } from "./create-texts";
import type { StoredMatch } from "./record-list-context";
import type { MatchChoice, RowValues } from "./types";

interface Shown {
  record: Record<string, unknown>;
  text: string;
}

interface MatchRow {
  kind: RecordKind;
  values(): RowValues;
  setValues(next: RowValues): void;
  year(): number;
  /** Closes the row without saving. */
  close(): void;
  save(close: boolean): void;
  /** The row's own create, unknown, is no longer waited for. */
  release(): void;
  /** The question opens or closes. */
  asking(open: boolean): void;
}

export interface MatchState {
  /** A record like the row's was found: the question opens. */
  offer(match: StoredMatch): void;
  /** The question is over without an answer (the row's own record was found). */
  clear(): void;
  /** Whether a save must wait for the user's choice (the question is shown again). */
  blocks(): boolean;
  /** A create goes out: the question it answered is over. */
  sent(): void;
  choice: MatchChoice;
}

export function useMatchChoice(row: MatchRow): MatchState {
  const rowRef = useRef(row);
  rowRef.current = row;
  const shownRef = useRef<Shown | null>(null);
  const [shown, setShownState] = useState<Shown | null>(null);
  // The row hears of the question before it is drawn and takes the focus.
  const setShown = (next: Shown | null) => {
    rowRef.current.asking(next !== null);
    setShownState(next);
  };
  const createAnyway = useRef(false);

  return {
    offer: ({ record, author, whose }) => {
      shownRef.current = { record, text: matchText(record, author, whose) };
      setShown(shownRef.current);
    },
    clear: () => {
      shownRef.current = null;
      setShown(null);
    },
    blocks: () => {
      if (!shownRef.current || createAnyway.current) return false;
      setShown(shownRef.current);
      return true;
    },
    sent: () => {
      shownRef.current = null;
      createAnyway.current = false;
    },
    choice: {
      shown: shown?.text ?? null,
      // The stored record stands for the row's: the row closes and the record is shown.
      keep: () => {
        const found = shownRef.current;
        setShown(null);
        rowRef.current.release();
        rowRef.current.close();
        if (found) requestRecordFocus(String(found.record.id));
      },
      // The user wants a record of their own: it takes the next serial number when the stored one
      // holds the row's.
      create: async () => {
        const found = shownRef.current;
        setShown(null);
        if (!found) return;
        const r = rowRef.current;
        r.release();
        const slNo = await nextSlNoIfHeld(r.kind, r.year(), r.values().slNo, found.record);
        if (slNo !== null) r.setValues({ ...r.values(), slNo });
        createAnyway.current = true;
        r.save(true);
      },
      stay: () => setShown(null),
    },
  };
}
