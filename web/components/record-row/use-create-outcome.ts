"use client";
// A row's side of its create whose outcome is unknown: the create's write key (one of the row's
// own, so that a second Save with changed values still sends nothing while it is unknown), the
// notice while it waits, and the outcome the page settles, taken into the row.
import { useMemo, useRef } from "react";
import { toast } from "sonner";

import { NOT_ANSWERED_YET, isWriteBusy, isWriteUnknown, settleWrite, type WriteUnknownError } from "@/lib/server-api";
import { toastNotSeenYet } from "@/lib/writes/not-seen-yet";
import { AppLogger } from "@/lib/logger";

import {
  LOST_CREATE_NOTE,
  NO_ANSWER_YET_NOTE,
  WAITING_FOR_CONNECTION,
  foundNote,
  recordLabel,
  toastNotListed,
} from "./create-texts";
import { readableError } from "./errors";
import { useRecordList, type CreateOutcome, type StoredMatch } from "./record-list-context";
import type { RowValues } from "./types";

type Rec = Record<string, unknown>;

/** What the create's outcome asks of the row it serves. */
export interface CreateOutcomeRow {
  /** Whether the row is still open: a closed or unmounted row is told nothing more. */
  alive(): boolean;
  /** The outcome is known: the row stops showing that it saves. */
  ended(): void;
  /** The record the create stored: the row takes it, saved with the values `sent`. */
  found(record: Rec, sent: RowValues): void;
  /** The server refused the create, late. */
  refused(error: Error): void;
  /** Another record like it is stored, not known to be this create's: the user decides. */
  matched(match: StoredMatch): void;
  /** The user chose to send it again, told that it may double. */
  saveAgain(): void;
}

/** One save's watch over the create it may send. */
export interface CreateWatch {
  /** Goes to the send as it creates: notes the request and the ids listed as it goes out. */
  creating(request: Rec): void;
  /** The record the create stored, once a push shows it while its answer is still missing. */
  shown: Promise<Rec>;
  /** The send ended (answered, failed, or shown by a push): the pushes are no longer watched. */
  ended(): void;
  /** Of the save's failure: true when it is the create's outcome to tell (unknown, or held), false when it is the row's to show. */
  lost(error: unknown, sent: RowValues): boolean;
}

export interface CreateOutcomeCheck {
  /** The write key of the row's create. */
  key: string;
  /** Whether the row's create waits for its outcome: the row sends nothing meanwhile. */
  unsettled(): boolean;
  /** Tells the user again that the row waits. */
  remind(): void;
  /** The user chose to send it again or to keep a stored record like it: the create is no longer waited for. */
  release(): void;
  watch(send: (request: Rec) => Promise<unknown>): CreateWatch;
  /** The row closes: its notice goes. */
  close(): void;
}

interface Waiting {
  error: WriteUnknownError;
  unsure: boolean;
  /** A stored record like it, shown to the user while it is not in the list. */
  match: StoredMatch | null;
  label: string;
}

let rowSeq = 0;

export function useCreateOutcome(kindName: string, noun: string, row: CreateOutcomeRow): CreateOutcomeCheck {
  const list = useRecordList();
  const listRef = useRef(list);
  listRef.current = list;
  const rowRef = useRef(row);
  rowRef.current = row;
  const seq = useMemo(() => ++rowSeq, []);
  const key = `${kindName}:new-record-row:${seq}`;
  const noticeId = `no-answer-${seq}`;
  const waiting = useRef<Waiting | null>(null);

  const notice = () => toast(NOT_ANSWERED_YET, { id: noticeId, description: NO_ANSWER_YET_NOTE, duration: Infinity });
  const dropNotice = () => toast.dismiss(noticeId);
  const release = (): boolean => {
    const w = waiting.current;
    if (!w) return false;
    waiting.current = null;
    dropNotice();
    settleWrite(w.error.key, { kind: "released" });
    return true;
  };
  const unsureNotice = (label: string) => toastNotListed(label, () => release() && rowRef.current.saveAgain(), noticeId);
  const tellUnsure = (w: Waiting) => (w.match ? rowRef.current.matched(w.match) : unsureNotice(w.label));

  const take = (w: Waiting, outcome: CreateOutcome, sent: RowValues) => {
    // Sent again by the user's choice: that save is the row's now.
    if (outcome.kind === "released" || waiting.current !== w) return;
    waiting.current = null;
    dropNotice();
    const r = rowRef.current;
    if (!r.alive()) return;
    r.ended();
    switch (outcome.kind) {
      case "created":
        AppLogger.info(`Created ${noun} (${outcome.how === "late" ? "answered late" : "found stored"})`);
        toast.success("Created", { description: foundNote(outcome.how, w.error.dropped) });
        r.found(outcome.record, sent);
        return;
      case "refused":
        r.refused(outcome.error);
        return;
      case "absent":
        toastNotSeenYet("record", { label: w.label });
    }
  };

  const remind = () => {
    const w = waiting.current;
    if (w?.unsure) tellUnsure(w);
    else if (w && !w.error.dropped) notice();
    else toast(WAITING_FOR_CONNECTION, { description: LOST_CREATE_NOTE });
  };

  return {
    key,
    unsettled: () => waiting.current !== null,
    remind,
    release: () => void release(),
    close: () => dropNotice(),
    watch: (send) => {
      let created: { request: Rec; listedBefore: ReadonlySet<string> } | null = null;
      let stop: (() => void) | null = null;
      let show!: (record: Rec) => void;
      const shown = new Promise<Rec>((resolve) => (show = resolve));
      const ended = () => {
        stop?.();
        stop = null;
      };
      return {
        creating: (request) => {
          created = { request, listedBefore: listRef.current?.listedIds() ?? new Set() };
          stop = listRef.current?.checks.watchPush(created, (record) => (ended(), show(record))) ?? null;
        },
        shown,
        ended,
        lost: (error, sent) => {
          // The same create is still out or unknown: nothing was sent.
          if (isWriteBusy(error) && error.key === key) {
            remind();
            return true;
          }
          const access = listRef.current;
          if (!created || !isWriteUnknown(error) || !access) return false;
          const label = recordLabel(created.request);
          const w: Waiting = { error, unsure: false, match: null, label };
          waiting.current = w;
          if (!error.dropped) notice();
          else toast.error(readableError(error.cause), { description: LOST_CREATE_NOTE });
          const unsure = (match: StoredMatch | null) => {
            if (waiting.current !== w) return;
            w.unsure = true;
            w.match = match;
            if (match) dropNotice();
            tellUnsure(w);
          };
          void access.checks
            .settle({ ...created, error, label, send, alive: () => rowRef.current.alive() }, unsure)
            .then((outcome) => take(w, outcome, sent));
          return true;
        },
      };
    },
  };
}
