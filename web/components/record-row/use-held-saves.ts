"use client";
// The row's saves that did not go out as asked: not answered, held behind an earlier write of the
// record that is in flight or unknown, or not sent while the connection is down. The write path
// keeps them, so that each goes once that write is answered or settled (or the connection is
// back), whether or not the row is still open then; the row is told by a settlement event.
import { useId, useRef, type RefObject } from "react";
import { toast } from "sonner";

import { EVENTS } from "@/lib/constants";
import { isChangeOfKind } from "@/lib/records/data-changed";
import type { RowEvent, RowState } from "@/lib/records/row";
import { afterWrite, whenConnected, type RecordKind, type WriteBusyError, type WriteUnknownError } from "@/lib/server-api";
import { useWriteSettled } from "@/lib/use-write-settled";
import { toastWriteError, type EndingWords } from "@/lib/writes/write-toast";

import { tellHeld, tellOffline, tellReadingBack } from "./row-notes";

interface HeldSaveRow {
  machine: RefObject<RowState>;
  closed: RefObject<boolean>;
  /** Whether the row holds values it has not saved. */
  changedNow: () => boolean;
  step: (event: RowEvent) => void;
  /** Reads the record once the connection is back, so that a save not sent meanwhile hears what changed while it was down. */
  readBack: () => Promise<void>;
}

export function useHeldSaves(row: HeldSaveRow) {
  // Each save's end, when not saved or refused: unknown (no answer), or busy (not sent while an
  // earlier write of the record is in flight or unknown).
  const ended = useRef<"unknown" | "busy" | null>(null);
  // A save not sent as the connection was down: the record's name for the note, and whether the
  // connection is back and the record is being read before it goes.
  const notSentOffline = useRef<{ label: string; back: boolean } | null>(null);
  // The fields of the row's own unknown save, found stored since.
  const settledSent = useRef<readonly string[]>([]);
  // The save was held behind an unknown write and the user offered to send it again.
  const offered = useRef(false);
  // One note per row of a save waiting behind its unknown write, however often it is asked for.
  const waitToast = `held-save-${useId()}`;

  // The write a held save waited for was answered or settled.
  const settle = () => {
    const { phase, resume } = row.machine.current;
    const waits = phase === "unknown" || phase === "held" || (phase === "asking" && (resume === "unknown" || resume === "held"));
    const sent = settledSent.current;
    settledSent.current = [];
    if (waits && !row.closed.current) row.step({ type: "settlement", changed: row.changedNow(), sent });
  };

  // A write of this row's record that got no answer is settled: a save held behind it goes out.
  useWriteSettled("every", settle);

  return {
    ended,
    waitToast,
    /** The save asked for waits: the user is told why, once. */
    tellWait: () => {
      // Not sent while the connection is down: said so until the connection is back, then that it
      // waits for the read of the record.
      const offline = notSentOffline.current;
      if (offline !== null) return void (offline.back ? tellReadingBack : tellOffline)(waitToast, offline.label);
      // Held behind a write whose answer did not come, the user was offered to let it go: that
      // one note says it all.
      if (offered.current) return void (offered.current = false);
      tellHeld(waitToast);
    },
    /**
     * An edit without an answer: not a refusal. The write path keeps the row's next save until
     * it is settled. `words`: the record and the fields it sends, as the user tells them. `found`: the fields it sent that are still the row's, once it is found stored.
     */
    unknown: (error: WriteUnknownError, words: Pick<EndingWords, "named" | "record">, found: () => readonly string[]) => {
      ended.current = "unknown";
      toastWriteError(error, undefined, words);
      void error.settled.then((how) => {
        if (how.kind !== "done" || row.closed.current) return;
        settledSent.current = found();
      });
      afterWrite(error.key, settle);
    },
    /** Not sent while the record's earlier write is still out: held until that write ends. */
    busy: (error: WriteBusyError) => {
      // Held behind an unknown write, the user may choose to let it go (told it may double).
      ended.current = "busy";
      offered.current = error.unknown;
      if (error.unknown) toastWriteError(error);
      // Its note stays until it goes out, though the row may be closed by then.
      afterWrite(error.key, () => {
        toast.dismiss(waitToast);
        settle();
      });
    },
    /**
     * The row left the page with a save of it still to go (`pending`): the changes of its record
     * that the server pushes meanwhile still reach it (`take`), so that the save never goes out
     * unasked over another user's change.
     */
    hearWhileGone: (kind: RecordKind, id: unknown, pending: () => boolean, take: (data: Record<string, unknown>) => void) => {
      const onChange = (e: Event) => {
        if (!pending()) return void window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
        const detail: unknown = (e as CustomEvent).detail;
        if (!isChangeOfKind(kind, detail) || detail.action !== "update" || !detail.data) return;
        if (String(detail.data.id ?? detail.id) === String(id)) take(detail.data);
      };
      window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    },
    // Never sent, the connection being down: the row says the record is not saved yet, and the
    // save goes once the connection is back, whether or not the row is still open then.
    offline: (label: string): false => {
      ended.current = "busy";
      const mine = { label, back: false };
      notSentOffline.current = mine;
      // Another user's change made while the connection was down came in no push: read first.
      whenConnected(() => {
        mine.back = true;
        // The note standing since Enter no longer says the connection is down.
        if (notSentOffline.current === mine && row.machine.current.waiting !== null) tellReadingBack(waitToast, label);
        void row
          .readBack()
          .catch(() => {})
          .finally(() => {
            if (notSentOffline.current === mine) notSentOffline.current = null;
            settle();
          });
      });
      return false;
    },
  };
}
