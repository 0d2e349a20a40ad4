// Undo and redo act on a change the user was shown: the server undoes (redoes) a record's latest
// change, a whole batch, or the user's latest action, whichever that is by the time the command
// arrives. Every place that offers them names first the change it would act on, and checks, from
// the records' logs read again, that it is still the latest change of every record it touches;
// otherwise nothing is sent, the view reads again and the user is told what changed since and who
// changed it.
import { readEntry, recordLabel } from "@/lib/activity/entries";
import { kindLabel } from "@/lib/activity/labels";
import { fieldKeyLabel, lastRedoableChange, lastUndoableChange } from "@/lib/records/history-entries";
import { getAuditLogs, getRecentActivities, getUndoableActions, type AuditLogEntry, type Id } from "@/lib/server-api";

export type UndoKind = "undo" | "redo";

/** Every place that offers Undo or Redo, with what it offers and what it acts on. */
export const UNDO_PLACES = {
  "feed row": { offers: ["undo"], acts: "record" },
  "batch row": { offers: ["undo", "redo"], acts: "batch" },
  "record history": { offers: ["undo", "redo"], acts: "record" },
  "cell history": { offers: ["undo", "redo"], acts: "field" },
  "Ctrl+Z": { offers: ["undo"], acts: "last action" },
  "Ctrl+Y": { offers: ["redo"], acts: "last action" },
} as const satisfies Record<string, { offers: readonly UndoKind[]; acts: "record" | "batch" | "field" | "last action" }>;

export type UndoPlace = keyof typeof UNDO_PLACES;

/** A change a press acts on, per record: null when the place names none. */
export interface ShownTarget {
  entityType: string;
  entityId: Id;
  changeId: unknown;
}

/** The change of a record an undo (redo) acts on, as a log shows it. */
export function targetIn(which: UndoKind, entries: readonly AuditLogEntry[]): AuditLogEntry | undefined {
  return which === "undo" ? lastUndoableChange(entries) : lastRedoableChange(entries);
}

const idText = (id: unknown) => (id === undefined || id === null ? null : String(id));

// A batch's entries as long as the server lists them.
const LIST_LIMIT = 1000;

/**
 * What undo_last_action (redo_last_action) would act on now: the head of the user's undoable
 * (redoable) list, and with it every entry of its batch. Empty when the list is.
 */
export async function lastActionTargets(which: UndoKind): Promise<{ head: AuditLogEntry | null; targets: ShownTarget[] }> {
  const lists = await getUndoableActions({ limit: LIST_LIMIT });
  const list = which === "undo" ? lists.undoable : lists.redoable;
  const head = list[0] ?? null;
  if (head === null) return { head, targets: [] };
  const entries = head.batchId ? await batchOf(head, list) : [head];
  return { head, targets: entries.map((e) => ({ entityType: String(e.entityType), entityId: e.entityId as Id, changeId: e.id })) };
}

// Every record of the head's batch: the list may no longer name one whose record another user
// changed since (that change ends its redo), and the server acts on the batch all the same.
async function batchOf(head: AuditLogEntry, list: readonly AuditLogEntry[]): Promise<AuditLogEntry[]> {
  const { logs } = await getRecentActivities({ limit: LIST_LIMIT, offset: 0 });
  const all = [...list, ...logs].filter((e) => e.batchId === head.batchId && e.action === head.action);
  return [...new Map(all.map((e) => [idText(e.id), e])).values()];
}

/** A change made since the one a press acts on, and who made it. */
export interface ChangedSince {
  entityType: string;
  entityId: Id;
  entry: AuditLogEntry | null;
}

const timeOf = (e: AuditLogEntry) => (typeof e.createdAt === "string" ? Date.parse(e.createdAt) : NaN);
// The log is newest first; the time decides where it is known.
const newest = (log: readonly AuditLogEntry[]) =>
  log.reduce<AuditLogEntry | null>((best, e) => (best === null || (Number.isFinite(timeOf(e)) && timeOf(e) > timeOf(best)) ? e : best), null);

// A batch names many records; their logs are read a few at a time.
const READS_AT_ONCE = 8;

/**
 * Null while every target is still what an undo (redo) would act on now; else the first record
 * found changed since, with its newest change. Fails when a log cannot be read.
 */
export async function changedSince(which: UndoKind, shown: readonly ShownTarget[]): Promise<ChangedSince | null> {
  const queue = [...shown];
  let found: ChangedSince | null = null;
  const worker = async () => {
    for (let next = queue.shift(); next !== undefined && found === null; next = queue.shift()) {
      const log = await getAuditLogs(next.entityType, next.entityId);
      if (idText(targetIn(which, log)?.id) === idText(next.changeId)) continue;
      found ??= { entityType: next.entityType, entityId: next.entityId, entry: newest(log.filter((e) => idText(e.id) !== idText(next.changeId))) };
    }
  };
  await Promise.all(Array.from({ length: Math.min(READS_AT_ONCE, queue.length) }, worker));
  return found;
}

const VERBS: Record<string, string> = { CREATE: "created it", DELETE: "deleted it", UNDO: "undid a change of it", REDO: "redid a change of it" };

/**
 * Who changed what since, in a few words; `named` also says which record, for a press that acts
 * on many (a batch, the last action), where the view does not show which one it was.
 */
export function sinceText(since: ChangedSince | null, named = false): string {
  const e = since?.entry;
  if (!e) return "";
  const who = typeof e.changedBy === "string" && e.changedBy !== "" ? e.changedBy : "Another user";
  const diff = e.diff && typeof e.diff === "object" && !Array.isArray(e.diff) ? Object.keys(e.diff) : [];
  const what = VERBS[String(e.action)] ?? (diff.length > 0 ? `changed ${diff.map((f) => fieldKeyLabel(f).replace(/:$/, "")).join(", ")}` : "changed it");
  const entry = named ? readEntry({ ...e, entityType: since!.entityType, entityId: since!.entityId }) : null;
  const which = entry ? ` (${kindLabel(entry.entityType)} ${recordLabel(entry)})` : "";
  return ` Since then ${who} ${what}${which}.`;
}

/**
 * What the user is told when a press was not sent as the change it named is no longer the latest;
 * who changed what comes last, so the words before it are the same for every such press.
 */
export function staleText(which: UndoKind, place: UndoPlace, since: ChangedSince | null = null): string {
  const done = which === "undo" ? "undone" : "redone";
  const acts = UNDO_PLACES[place].acts;
  // The keys act on no view of their own: the feed and the histories read again all the same.
  const view = acts === "last action" ? "" : place === "feed row" || place === "batch row" ? " The list now shows it as it stands." : " The history now shows it as it stands.";
  const head =
    acts === "batch" || acts === "last action"
      ? `Nothing was ${done}: ${acts === "batch" ? "this batch" : "your last action"} is no longer the latest change of its records.`
      : `Nothing was ${done}: this change is no longer the latest of its record.`;
  return `${head}${view}${sinceText(since, acts === "batch" || acts === "last action")}`;
}

/** How a press ended before its answer: sent, or not sent as what it named changed since, or as it named nothing. */
export type PressEnd<R> = { kind: "sent"; result: R; targets: readonly ShownTarget[] } | { kind: "stale"; since: ChangedSince } | { kind: "nothing" };

/**
 * The one check before every Undo and Redo, whichever place sends it: names the change the press
 * acts on (as the view showed it, or for the keys by reading the user's list), reads the log of
 * every record it touches, and sends only while that change is still the latest of each.
 */
export async function sendIfLatest<R>(
  which: UndoKind,
  name: readonly ShownTarget[] | (() => Promise<readonly ShownTarget[]>),
  send: () => Promise<R>,
): Promise<PressEnd<R>> {
  const targets = typeof name === "function" ? await name() : name;
  if (targets.length === 0) return { kind: "nothing" };
  const since = await changedSince(which, targets);
  if (since !== null) return { kind: "stale", since };
  return { kind: "sent", result: await send(), targets };
}
