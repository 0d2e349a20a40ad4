"use client";
// A create that went out and got no answer may be stored: it is never sent again blindly.
// - The wait ran out on a live connection: the outcome is unknown until the late answer, the
//   server's push of the record, or (when neither comes) the year's list read again tells.
// - The connection dropped: once connected again, the page reads its list again.
// The page owns that check, whatever becomes of the row meanwhile (closed, another row opened),
// so a stored record always reaches the list. A stored record is the row's own only when this
// user stored it after the create went out; another one that matches is shown to the user, who
// decides.
import { useCallback, useEffect, useMemo, useRef } from "react";
import { toast } from "sonner";

import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { isChangeOfKind } from "@/lib/records/data-changed";
import { authorOf, findStoredCreates, madeBy, type StoredBy } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { RecordKind, User } from "@/lib/server-api";
import { isUnanswered, lateOutcome, wsClient, type LateOutcome } from "@/lib/ws-client";

import { readableError } from "./errors";
import { useRecordList } from "./record-list-context";
import { dispatchChange } from "./row-focus";
import type { RowValues } from "./types";

export const LOST_CREATE_NOTE = "It may have been stored: the list is checked once the connection is back.";
export const FOUND_STORED_NOTE = "It was stored before the connection dropped.";
export const NOT_STORED = "Not stored";
export const NOT_STORED_NOTE = "The server did not store it; save again to create it.";
export const NO_ANSWER_YET = "The server has not answered yet";
export const NO_ANSWER_YET_NOTE = "The record may already be stored. This row settles when the server answers; saving again sends nothing until then.";
export const LATE_STORED_NOTE = "The server answered late: it is stored once.";
export const CLOSED_ROW_STORED = "A record you entered was stored";

const RETRY_MS = 2_000;

type Rec = Record<string, unknown>;

/** Resolves once the page connection is up (at once when it is). */
export function whenConnected(): Promise<void> {
  return new Promise((resolve) => {
    let off: (() => void) | null = null;
    let done = false;
    off = wsClient.subscribe((s) => {
      if (!s.connected || done) return;
      done = true;
      resolve();
      // The first call comes from inside subscribe, before `off` is known.
      if (off) off();
      else queueMicrotask(() => off?.());
    });
  });
}

/** A create that went out and got no answer, as the page checks it. */
export interface UnansweredCreate {
  request: Rec;
  /** The ids listed as it went out. */
  listedBefore: ReadonlySet<string>;
  /** When it went out (ms). */
  sentAt: number;
  /** What the send failed with. */
  error: unknown;
  /** Whether the row that sent it is still open. */
  alive(): boolean;
}

/** What became of a create that got no answer. */
export type CreateOutcome =
  | { kind: "created"; record: Rec; late: boolean }
  | { kind: "refused"; error: Error }
  | { kind: "absent" }
  | { kind: "match"; record: Rec; author: StoredBy };

/** The page's side: reads the list again and settles the creates its rows could not. */
export interface CreateChecks {
  settle(create: UnansweredCreate): Promise<CreateOutcome>;
}

interface PageAccess {
  kind: RecordKind;
  /** The DATA_CHANGED type the page's rows announce, e.g. "BankPayment". */
  entityName: string;
  /** Reads a year's list again into the page (when it is the shown year); answers it as sent. */
  reload(year: number | undefined): Promise<readonly unknown[]>;
  user(): User | null;
}

/** The page's check of creates without answers; its rows hand them over through the list context. */
export function useCreateChecks(access: PageAccess): CreateChecks {
  const ref = useRef(access);
  ref.current = access;
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const settle = useCallback(async (create: UnansweredCreate): Promise<CreateOutcome> => {
    const page = () => ref.current;
    const me = async () => page().user()?.name ?? (await ServerApi.getCurrentUser().catch(() => null))?.name ?? null;
    const authorOfRecord = async (record: Rec): Promise<StoredBy> => {
      if (typeof record.createdBy === "string" && record.createdBy !== "") return authorOf(record, null);
      try {
        return authorOf(record, (await ServerApi.getAuditLogs(page().kind, record.id as string)) as Rec[]);
      } catch (error) {
        AppLogger.warn("Could not read who stored a record:", error);
        return { by: null, at: null };
      }
    };
    const mine = async (record: Rec) => madeBy(await authorOfRecord(record), await me(), create.sentAt);

    const late = lateOutcome(create.error);
    if (late) {
      const pushed = ownPush(page().kind, create, mine);
      const first = await Promise.race<LateOutcome | { kind: "pushed"; record: Rec }>([late, pushed.found]);
      pushed.stop();
      if (first.kind === "answered" && first.result && typeof first.result === "object" && "id" in first.result) {
        const record = first.result as Rec;
        // The row that sent it announces it as it closes; a closed row's record is listed here.
        if (!create.alive() && mounted.current) {
          dispatchChange({ type: page().entityName, action: "create", data: record });
          toast.success(CLOSED_ROW_STORED, { description: LATE_STORED_NOTE });
        }
        return { kind: "created", record, late: true };
      }
      if (first.kind === "refused") return { kind: "refused", error: first.error };
      if (first.kind === "pushed") {
        if (!create.alive()) toast.success(CLOSED_ROW_STORED, { description: LATE_STORED_NOTE });
        return { kind: "created", record: first.record, late: true };
      }
    }

    // No answer can come any more: the year's list tells, read once connected.
    let list: readonly unknown[];
    for (;;) {
      await whenConnected();
      if (!mounted.current) return { kind: "absent" };
      try {
        list = await page().reload(typeof create.request.year === "number" ? create.request.year : undefined);
        break;
      } catch (error) {
        AppLogger.warn("Could not read the list again after a lost create:", error);
        await new Promise((r) => setTimeout(r, RETRY_MS));
      }
    }
    const { own, alike } = findStoredCreates(create.request, list, create.listedBefore);
    // A record under the id the row made for it can only be its own create's.
    if (own) {
      if (!create.alive()) toast.success(CLOSED_ROW_STORED, { description: FOUND_STORED_NOTE });
      return { kind: "created", record: own, late: false };
    }
    for (const record of alike) {
      if (await mine(record)) {
        if (!create.alive()) toast.success(CLOSED_ROW_STORED, { description: FOUND_STORED_NOTE });
        return { kind: "created", record, late: false };
      }
    }
    if (alike.length > 0) return { kind: "match", record: alike[0], author: await authorOfRecord(alike[0]) };
    return { kind: "absent" };
  }, []);

  return useMemo(() => ({ settle }), [settle]);
}

// The server's push of a create that matches the request and that this user made after it went
// out: the record is stored, whatever became of the answer.
function ownPush(kind: RecordKind, create: UnansweredCreate, mine: (r: Rec) => Promise<boolean>) {
  let onChange: ((e: Event) => void) | null = null;
  const found = new Promise<{ kind: "pushed"; record: Rec }>((resolve) => {
    onChange = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (!isChangeOfKind(kind, detail) || detail.action !== "create" || !detail.data || typeof detail.data !== "object") return;
      const record = detail.data as Rec;
      const { own, alike } = findStoredCreates(create.request, [record], create.listedBefore);
      if (own) return resolve({ kind: "pushed", record });
      if (alike.length > 0) void mine(record).then((yes) => yes && resolve({ kind: "pushed", record }));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
  });
  return {
    found,
    stop: () => {
      if (onChange) window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    },
  };
}

/** What the lost-create check asks of the row it serves. */
export interface LostCreateRow {
  /** Whether the row is still open: a closed or unmounted row is told nothing more. */
  alive(): boolean;
  /** The outcome is known: the row stops showing that it saves. */
  ended(): void;
  /** The record the create stored: the row takes it, saved with the values `sent`. */
  found(record: Rec, sent: RowValues): void;
  /** The server refused the create, late. */
  refused(error: Error): void;
  /** Another record like it is stored: the user decides. */
  matched(record: Rec, author: StoredBy): void;
}

/** One save's watch over the create it may send. */
export interface CreateWatch {
  /** Goes to the send as it creates: notes the request, the ids listed and the time as it goes out. */
  creating(request: Rec): void;
  /**
   * Of the save's failure: true when it left a create that may be stored (the row is told, and
   * the page settles it), false when the failure is the row's to show.
   */
  lost(error: unknown, sent: RowValues): boolean;
}

export interface LostCreateCheck {
  /** Whether a create of the row waits for its outcome: the row sends nothing meanwhile. */
  unsettled(): boolean;
  /** Tells the user again that the row waits. */
  remind(): void;
  /** The watch of a save about to send. */
  watch(): CreateWatch;
  /** The row closes: its notice goes. */
  close(): void;
}

let rowSeq = 0;

/** A row's side of its creates whose answers were lost: the notice, and the outcome taken. */
export function useLostCreate(noun: string, row: LostCreateRow): LostCreateCheck {
  const list = useRecordList();
  const listRef = useRef(list);
  listRef.current = list;
  const rowRef = useRef(row);
  rowRef.current = row;
  const waiting = useRef<{ timedOut: boolean } | null>(null);
  const noticeId = useRef(`no-answer-${++rowSeq}`);

  const notice = () => toast(NO_ANSWER_YET, { id: noticeId.current, description: NO_ANSWER_YET_NOTE, duration: Infinity });
  const dropNotice = () => toast.dismiss(noticeId.current);

  const take = (outcome: CreateOutcome, sent: RowValues) => {
    waiting.current = null;
    dropNotice();
    const r = rowRef.current;
    if (!r.alive()) return;
    r.ended();
    switch (outcome.kind) {
      case "created":
        AppLogger.info(`Created ${noun} (${outcome.late ? "answered late" : "stored before the connection dropped"})`);
        toast.success("Created", { description: outcome.late ? LATE_STORED_NOTE : FOUND_STORED_NOTE });
        r.found(outcome.record, sent);
        return;
      case "refused":
        r.refused(outcome.error);
        return;
      case "match":
        r.matched(outcome.record, outcome.author);
        return;
      case "absent":
        toast(NOT_STORED, { description: NOT_STORED_NOTE });
    }
  };

  return {
    unsettled: () => waiting.current !== null,
    remind: () => {
      if (waiting.current?.timedOut) notice();
      else toast(NOT_STORED_YET, { description: LOST_CREATE_NOTE });
    },
    close: () => dropNotice(),
    watch: () => {
      let created: { request: Rec; listedBefore: ReadonlySet<string>; sentAt: number } | null = null;
      return {
        creating: (request) => {
          created = { request, listedBefore: listRef.current?.listedIds() ?? new Set(), sentAt: Date.now() };
        },
        lost: (error, sent) => {
          const access = listRef.current;
          if (!created || !isUnanswered(error) || !access) return false;
          const timedOut = lateOutcome(error) !== null;
          waiting.current = { timedOut };
          if (timedOut) notice();
          else toast.error(readableError(error), { description: LOST_CREATE_NOTE });
          void access.checks.settle({ ...created, error, alive: () => rowRef.current.alive() }).then((outcome) => take(outcome, sent));
          return true;
        },
      };
    },
  };
}

const NOT_STORED_YET = "Waiting for the connection";
