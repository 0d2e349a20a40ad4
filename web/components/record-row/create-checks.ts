"use client";
// The page's settling of a create whose outcome is unknown (it went out and no answer came). The
// page owns it, whatever becomes of the row meanwhile (closed, another row opened), so that a
// stored record always reaches the list and the user is told the outcome somewhere. It settles
// from the first that tells:
// - the late answer on the same connection (the write path hears it);
// - the server's push of the record: the one under the request's own id, or one like it that this
//   user stored (authorship) and that was not listed before the create went out;
// - the year's list, read as soon as the connection is back: a list that holds it settles it;
// - the year's list read again once the server can no longer be storing the create (a read at
//   the moment of reconnecting may come before a slow server's store). One that does not hold it
//   proves nothing, as nothing bounds how long the server works: the user is told it is not in
//   the list yet, and one who sends it again that it may double.
// A create still out is watched too: its push, its answer still missing a while after, settles it.
import { useCallback, useMemo, useRef } from "react";
import { toast } from "sonner";

import { toastNotSeenYet } from "@/lib/writes/not-seen-yet";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { isChangeOfKind } from "@/lib/records/data-changed";
import { requestRecordFocus } from "@/lib/records/focus-handoff";
import { authorOf, authorship, findStoredCreates, nameSharedFor, type Authorship, type StoredBy } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import { settleWrite, whenReadSettles, type RecordKind, type User, type WriteSettlement } from "@/lib/server-api";

import { CLOSED_ROW_REFUSED, CLOSED_ROW_STORED, MATCH_EXISTS, foundNote, matchText, toastNotListed } from "./create-texts";
import type { CreateChecks, CreateOutcome, StoredMatch, UnknownCreate } from "./record-list-context";
import { dispatchChange } from "./row-focus";

const RETRY_MS = 2_000;
// How long after a create's push its answer may still come right behind it.
const PUSH_GRACE_MS = 2_000;

type Rec = Record<string, unknown>;

interface PageAccess {
  kind: RecordKind;
  /** The DATA_CHANGED type the page's rows announce, e.g. "BankPayment". */
  entityName: string;
  /** Reads a year's list again into the page (when it is the shown year); answers it as sent. */
  reload(year: number | undefined): Promise<readonly unknown[]>;
  user(): User | null;
}

const isRecord = (v: unknown): v is Rec => v !== null && typeof v === "object" && !Array.isArray(v) && "id" in v;

/** The page's settling of its rows' unknown creates; the rows hand them over through the list context. */
export function useCreateChecks(access: PageAccess): CreateChecks {
  const ref = useRef(access);
  ref.current = access;

  const settle = useCallback(async (create: UnknownCreate, unsure: (match: StoredMatch | null) => void): Promise<CreateOutcome> => {
    const page = () => ref.current;
    const err = create.error;
    const stored = storedFinder(page, create);
    let how: "late" | "stored" = "late";
    let over = false;
    const done = (record: Rec, why: "late" | "stored") => {
      how = why;
      settleWrite(err.key, { kind: "done", result: record });
    };
    // The server's push of the record settles it whatever else is awaited.
    const onChange = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (!isChangeOfKind(page().kind, detail) || detail.action !== "create" || !isRecord(detail.data)) return;
      const record = detail.data;
      void stored([record]).then(({ found }) => found && done(found, "late"));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);

    // The list, read once connected (`afterMs` 0) or once the server can no longer be storing
    // the create; null once it is settled otherwise.
    const readList = async (afterMs?: number): Promise<readonly unknown[] | null> => {
      for (;;) {
        await whenReadSettles(err, afterMs);
        // Read on after the page has gone too: the user is told the outcome wherever they are.
        if (over) return null;
        try {
          return await page().reload(typeof create.request.year === "number" ? create.request.year : undefined);
        } catch (error) {
          AppLogger.warn("Could not read the list again after an unanswered create:", error);
          await new Promise((r) => setTimeout(r, RETRY_MS));
        }
      }
    };
    const read = async () => {
      // A record the list holds settles it at once, the connection still up or back: only its
      // absence waits, for a late answer that may still come, and until the server can no
      // longer be storing the create.
      const now = await readList(0);
      if (now === null || over) return;
      const first = await stored(now);
      if (over) return;
      if (first.found) return done(first.found, "stored");
      if (err.late && (await err.late).kind !== "none") return;
      const list = await readList();
      if (list === null || over) return;
      const { found, match } = await stored(list);
      if (over) return;
      if (found) return done(found, "stored");
      // Not in the list yet: it may still be stored, and its push still settles it.
      if (create.alive()) unsure(match);
      else tellUnsure(create, page().kind, match);
    };
    void read();

    const settled: WriteSettlement = await err.settled;
    over = true;
    window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    const outcome = outcomeOf(settled, how);
    if (!create.alive()) tellClosed(create, outcome, page());
    return outcome;
  }, []);

  // A create still out: its push comes right before its answer, unless the answer is lost. Only a
  // create still unanswered a while after a push is looked for in it, so that an answered one
  // costs no read of who stored the record.
  const watchPush = useCallback((create: Pick<UnknownCreate, "request" | "listedBefore">, shown: (record: Rec) => void): (() => void) => {
    const stored = storedFinder(() => ref.current, create);
    let over = false;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const onChange = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (over || !isChangeOfKind(ref.current.kind, detail) || detail.action !== "create" || !isRecord(detail.data)) return;
      const record = detail.data;
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (!over) void stored([record]).then(({ found }) => found && !over && shown(found));
      }, PUSH_GRACE_MS);
      timers.add(timer);
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => {
      over = true;
      for (const timer of timers) clearTimeout(timer);
      window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    };
  }, []);

  return useMemo(() => ({ settle, watchPush }), [settle, watchPush]);
}

// The create's own record among `records`, and the first other like it (one whose author cannot
// be told before one of another user's). Each record's author is read once, however often the
// record is seen (its push, each read).
function storedFinder(page: () => PageAccess, create: Pick<UnknownCreate, "request" | "listedBefore">) {
  const authors = new Map<string, Promise<StoredBy>>();
  const authorOfRecord = (record: Rec): Promise<StoredBy> => {
    const id = String(record.id);
    let author = authors.get(id);
    if (!author) {
      author = ServerApi.getAuditLogs(page().kind, record.id as string).then(
        (entries) => authorOf(record, entries as unknown as Rec[]),
        (error) => {
          AppLogger.warn("Could not read who stored a record:", error);
          authors.delete(id);
          return authorOf(record, null);
        },
      );
      authors.set(id, author);
    }
    return author;
  };
  const whose = async (author: StoredBy): Promise<Authorship> => {
    const user = page().user() ?? (await ServerApi.getCurrentUser().catch(() => null));
    const name = typeof user?.name === "string" ? user.name : null;
    // The user's own name is theirs unless the users list shows another of it: asked only when
    // the name is the user's, and only of a user who may read the list (a clerk's shows no one).
    const named = author.userId === null && author.by !== null && name !== null && author.by.trim() === name.trim();
    const nameShared = named ? await nameSharedFor(user?.role, name, () => ServerApi.getUsers()) : null;
    return authorship(author, { id: user?.id ?? null, name, nameShared });
  };
  return async (records: readonly unknown[]): Promise<{ found?: Rec; match: StoredMatch | null }> => {
    const { own, alike } = findStoredCreates(create.request, records, create.listedBefore);
    // A record under the id the row made for it can only be its own create's.
    if (own) return { found: own, match: null };
    const others: StoredMatch[] = [];
    for (const record of alike) {
      const author = await authorOfRecord(record);
      const w = await whose(author);
      if (w === "mine") return { found: record, match: null };
      others.push({ record, author, whose: w });
    }
    return { match: others.find((m) => m.whose === "unknown") ?? others[0] ?? null };
  };
}

function outcomeOf(settled: WriteSettlement, how: "late" | "stored"): CreateOutcome {
  switch (settled.kind) {
    case "done":
      return isRecord(settled.result) ? { kind: "created", record: settled.result, how } : { kind: "absent" };
    case "refused":
      return { kind: "refused", error: settled.error };
    case "absent":
      return { kind: "absent" };
    case "released":
      return { kind: "released" };
  }
}

// The row is gone: the outcome is told in a toast that names what the user entered.
function tellClosed(create: UnknownCreate, outcome: CreateOutcome, { entityName }: Pick<PageAccess, "kind" | "entityName">) {
  switch (outcome.kind) {
    case "created":
      // A late answer is the page's own news; a record read or pushed is already listed.
      if (outcome.how === "late") dispatchChange({ type: entityName, action: "create", data: outcome.record });
      toast.success(CLOSED_ROW_STORED, { description: `${create.label}. ${foundNote(outcome.how, create.error.dropped)}` });
      return;
    case "refused":
      toast.error(CLOSED_ROW_REFUSED, { description: `${create.label}: ${outcome.error.message}`, duration: Infinity });
      return;
    case "absent":
      toastNotSeenYet("record", { label: create.label });
      return;
    case "released":
  }
}

// A closed row's create that is not in the list yet: the user decides, told that it may double;
// its push still settles it. With a stored record like it, that is shown first.
function tellUnsure(create: UnknownCreate, kind: RecordKind, match: StoredMatch | null) {
  const again = (holder: Rec | null) => {
    settleWrite(create.error.key, { kind: "released" });
    void resend(create, kind, holder);
  };
  if (!match) return toastNotListed(create.label, () => again(null));
  const id = String(match.record.id);
  toast(MATCH_EXISTS, {
    description: matchText(match.record, match.author, match.whose).replace("yours is not", `yours (${create.label}) is not`).replace("Yours is not", `Yours (${create.label}) is not`),
    duration: Infinity,
    action: { label: "Show it", onClick: () => requestRecordFocus(id) },
    cancel: { label: "Create anyway", onClick: () => again(match.record) },
  });
}

/**
 * The next serial number when a stored record holds a create's own; null when it does not, or the
 * next could not be read (the create then keeps its own).
 */
export async function nextSlNoIfHeld(kind: RecordKind, year: number, own: unknown, holder: Rec | null): Promise<string | null> {
  if (!holder || String(holder.slNo ?? "") !== String(own ?? "")) return null;
  try {
    return String(await ServerApi.getNextSlNo(kind, year));
  } catch (error) {
    AppLogger.error("Failed to fetch next slNo:", error);
    return null;
  }
}

// Sends a closed row's create again, with the next serial number when a stored record holds its own.
async function resend(create: UnknownCreate, kind: RecordKind, holder: Rec | null) {
  let request = create.request;
  if (typeof request.year === "number") {
    const slNo = await nextSlNoIfHeld(kind, request.year, request.slNo, holder);
    if (slNo !== null) request = { ...request, slNo };
  }
  try {
    const record = await create.send(request);
    toast.success("Created", { description: create.label });
    if (isRecord(record)) requestRecordFocus(String(record.id));
  } catch (error) {
    toast.error(CLOSED_ROW_REFUSED, { description: `${create.label}: ${error instanceof Error ? error.message : String(error)}` });
  }
}
