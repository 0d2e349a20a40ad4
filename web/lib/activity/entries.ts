// The feed's entries: reading them from an answer (a malformed one is skipped), the merge of a
// live update, the grouping of batches, and the texts a row shows.
import { format } from "date-fns";

import { kindLabel } from "./labels";

export interface FieldChange {
  old: unknown;
  new: unknown;
}

export interface ActivityEntry {
  id: string | number;
  entityType: string;
  entityId: string;
  action: string;
  diff: Record<string, FieldChange> | null;
  batchId: string | null;
  createdAt: string;
  snapshot: unknown;
  changedBy: string | null;
  /** The id of the user who made the change, where the server sends it. */
  userId?: string | null;
  isUndone: boolean;
  /** Set by a live merge on the last entry it put first when the answer did not reach the listed ones: entries may be missing after it. */
  gapAfter?: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

// An entry needs an id, a kind, a record id and an action; anything else is made safe or left out.
export function readEntry(raw: unknown): ActivityEntry | null {
  if (!isObject(raw)) return null;
  const { id, entityType, entityId, action } = raw;
  if (!(typeof id === "number" || (typeof id === "string" && id !== ""))) return null;
  if (typeof entityType !== "string" || typeof action !== "string") return null;
  if (!(typeof entityId === "number" || typeof entityId === "string")) return null;
  const diff = isObject(raw.diff) ? (raw.diff as Record<string, FieldChange>) : null;
  return {
    id,
    entityType,
    entityId: String(entityId),
    action,
    diff,
    batchId: typeof raw.batchId === "string" && raw.batchId !== "" ? raw.batchId : null,
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : "",
    snapshot: raw.snapshot ?? null,
    changedBy: typeof raw.changedBy === "string" ? raw.changedBy : null,
    userId: typeof raw.userId === "number" || (typeof raw.userId === "string" && raw.userId !== "") ? String(raw.userId) : null,
    isUndone: raw.isUndone === true,
  };
}

export function readEntries(list: unknown): ActivityEntry[] {
  if (!Array.isArray(list)) return [];
  const out: ActivityEntry[] = [];
  for (const raw of list) {
    const e = readEntry(raw);
    if (e) out.push(e);
  }
  return out;
}

// Kind, record, action and the second it was made: a live answer's entry with a listed key is
// already shown.
export function mergeKey(e: ActivityEntry): string {
  const t = Date.parse(e.createdAt);
  const second = Number.isFinite(t) ? Math.floor(t / 1000) : e.createdAt;
  return [e.entityType, e.entityId, e.action, second].join(":");
}

// A listed entry the answer holds too is taken as the answer has it now: an undo elsewhere has
// marked it undone since it was listed.
export function mergeLive(listed: readonly ActivityEntry[], answer: readonly ActivityEntry[]): ActivityEntry[] {
  const keys = new Set(listed.map(mergeKey));
  const fresh = answer.filter((e) => !keys.has(mergeKey(e)));
  const now = new Map(answer.map((e) => [String(e.id), e]));
  const gap = listed.length > 0 && fresh.length > 0 && fresh.length === answer.length;
  const first = gap ? [...fresh.slice(0, -1), { ...fresh[fresh.length - 1], gapAfter: true }] : fresh;
  // The answer's copy of a listed entry keeps the mark of a gap after it.
  const taken = (e: ActivityEntry) => {
    const a = now.get(String(e.id));
    return a ? (e.gapAfter ? { ...a, gapAfter: true } : a) : e;
  };
  return [...first, ...listed.map(taken)];
}

export interface BatchGroup {
  batchId: string;
  action: string;
  logs: ActivityEntry[];
  createdAt: string;
  entityType: string;
  changedBy: string | null;
  /** False when the batch may have entries the feed does not list: past the last listed, after a gap, or in another group. */
  whole?: boolean;
}

export type FeedItem = { type: "entry"; entry: ActivityEntry } | { type: "group"; group: BatchGroup };

const GROUPED = new Set(["CREATE", "DELETE", "RECONCILE"]);

/** `more`: the log holds entries past the last listed one. */
export function groupEntries(list: readonly ActivityEntry[], more = false): FeedItem[] {
  const counts = new Map<string, number>();
  for (const e of list) {
    if (e.batchId && GROUPED.has(e.action)) {
      const k = `${e.batchId}\u0000${e.action}`;
      counts.set(k, (counts.get(k) ?? 0) + 1);
    }
  }
  const items: FeedItem[] = [];
  for (let i = 0; i < list.length; i++) {
    const e = list[i];
    const k = `${e.batchId}\u0000${e.action}`;
    if (!e.batchId || !GROUPED.has(e.action) || (counts.get(k) ?? 0) < 2) {
      items.push({ type: "entry", entry: e });
      continue;
    }
    const logs = [e];
    while (i + 1 < list.length && list[i + 1].batchId === e.batchId && list[i + 1].action === e.action && !list[i].gapAfter) logs.push(list[++i]);
    const whole = logs.length === counts.get(k) && !logs[logs.length - 1].gapAfter && !(more && i === list.length - 1);
    items.push({ type: "group", group: { batchId: e.batchId, action: e.action, logs, createdAt: e.createdAt, entityType: e.entityType, changedBy: e.changedBy, whole } });
  }
  return items;
}

const LABEL_FIELDS = ["favoredTo", "favouredTo", "party", "partyName", "description", "favored_to", "favoured_to", "slNo"];

export function recordLabel(e: ActivityEntry): string {
  let snap = e.snapshot;
  if (isObject(snap) && isObject(snap.entry)) snap = snap.entry;
  if (isObject(snap)) {
    for (const f of LABEL_FIELDS) {
      const v = snap[f];
      if (v !== undefined && v !== null && String(v) !== "") return String(v);
    }
  }
  return e.entityId.slice(0, 8);
}

// "just now", "42s ago", "5m ago", "3h ago", "2d ago", else the date in `olderPattern`.
export function ageText(createdAt: string, now: Date, older: (d: Date) => string = (d) => format(d, "MMM d, HH:mm")): string {
  const t = Date.parse(createdAt);
  if (!Number.isFinite(t)) return "";
  const s = Math.floor((now.getTime() - t) / 1000);
  if (s < 10) return "just now";
  if (s < 60) return `${s}s ago`;
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86400) return `${Math.floor(s / 3600)}h ago`;
  if (s < 7 * 86400) return `${Math.floor(s / 86400)}d ago`;
  return older(new Date(t));
}

export const groupOlderText = (d: Date): string =>
  d.toLocaleString("en-US", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", hour12: true });

// "created 3 Payments", "imported 12 statement lines", "reconciled 2 entries", "deleted 1 Receipt";
// a batch the feed may not list whole is counted as "29+": Undo All acts on all of it.
export function groupText(g: BatchGroup): string {
  const n = g.logs.length;
  const some = g.whole === false;
  const count = some ? `${n}+` : String(n);
  const many = some || n !== 1;
  if (g.action === "CREATE" && g.entityType === "BANK_STATEMENT") return `imported ${count} statement line${many ? "s" : ""}`;
  if (g.action === "RECONCILE") return `reconciled ${count} ${many ? "entries" : "entry"}`;
  const object = `${count} ${kindLabel(g.entityType)}${many ? "s" : ""}`;
  return g.action === "CREATE" ? `created ${object}` : `deleted ${object}`;
}

// "favoredTo" -> "Favored To".
export function fieldTitle(name: string): string {
  return name
    .replace(/([A-Z])/g, " $1")
    .trim()
    .replace(/\b\w/g, (c) => c.toUpperCase());
}

export const badgeCount = (n: number): string => (n > 99 ? "99+" : String(n));
