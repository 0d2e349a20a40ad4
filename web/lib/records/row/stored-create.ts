// A create whose answer was lost may have been stored. The year's list, read again, tells: the
// record the create made is the one with the request's own id (a kind whose client names its
// records), else one that holds the request's serial number and every value it sent and was
// not listed before the create went out. Such a record may as well be another user's, entered
// at the same time: it is the row's own only when its author's user id says so.

import { sameDay } from "./days";

type Rec = Record<string, unknown>;

const isEmpty = (v: unknown) => v === undefined || v === null || (typeof v === "string" && v.trim() === "");

const ISO_DATE = /^\d{4}-\d{2}-\d{2}(T[\d:.]+(Z|[+-]\d{2}:?\d{2})?)?$/;

function pathsOf(v: unknown): string[] | null {
  if (!Array.isArray(v)) return isEmpty(v) ? [] : null;
  return v
    .map((d) => (typeof d === "string" ? d : d && typeof d === "object" ? (d as { path?: unknown }).path : undefined))
    .filter((p): p is string => typeof p === "string")
    .sort();
}

/** Whether a stored value is the one sent, as a server may write it back (a number as text, a
 *  date with another precision, 0 or the empty text as nothing). */
export function sameStoredValue(sent: unknown, stored: unknown): boolean {
  if (Array.isArray(sent) || Array.isArray(stored)) {
    const a = pathsOf(sent);
    const b = pathsOf(stored);
    return a !== null && b !== null && a.length === b.length && a.every((p, i) => p === b[i]);
  }
  const none = (v: unknown) => isEmpty(v) || v === 0;
  if (none(sent) || none(stored)) return none(sent) && none(stored);
  if (typeof sent === "number" || typeof stored === "number") return Number(sent) === Number(stored);
  if (typeof sent === "string" && typeof stored === "string") {
    // A record's date is the day its text writes, whatever time or offset the server adds.
    if (ISO_DATE.test(sent) && ISO_DATE.test(stored)) return sameDay(sent, stored);
    return sent.trim() === stored.trim();
  }
  return sent === stored;
}

/** What the list holds of a lost create: the record with the request's own id, and the
 *  records that hold its serial number and every value it sent, not listed before it went out. */
export interface StoredCreates {
  own?: Rec;
  alike: Rec[];
}

export function findStoredCreates(request: Rec, list: readonly unknown[], listedBefore: ReadonlySet<string> = new Set()): StoredCreates {
  const records = list.filter((r): r is Rec => r !== null && typeof r === "object");
  const named = !isEmpty(request.id);
  const own = named ? records.find((r) => String(r.id) === String(request.id)) : undefined;
  if (own || isEmpty(request.slNo)) return { own, alike: [] };
  const alike = records.filter(
    (r) =>
      !listedBefore.has(String(r.id)) &&
      String(r.slNo ?? "").trim() === String(request.slNo).trim() &&
      Object.entries(request).every(([key, value]) => key === "slNo" || key === "id" || sameStoredValue(value, r[key])),
  );
  return { alike };
}

/** The stored record a lost create made, or undefined when the list does not hold it. */
export function findStoredCreate(request: Rec, list: readonly unknown[], listedBefore: ReadonlySet<string> = new Set()): Rec | undefined {
  const found = findStoredCreates(request, list, listedBefore);
  return isEmpty(request.id) ? found.alike[0] : found.own;
}

/** Who stored a record, as the server tells it. */
export interface StoredBy {
  /** The user's id: the one thing a record is matched to its author by; null when the server does not say. */
  userId: string | null;
  /** The user's name, shown to the user only (two users may share one); null when unknown. */
  by: string | null;
  /** ISO date-time text, shown only; null when unknown. */
  at: string | null;
}

const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);
const idOf = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? String(v) : text(v));

/**
 * The author of a stored record: its audit trail's CREATE entry (its `userId`), else the record's
 * own `createdBy` when the server writes an id there. A name alone never tells whose it is.
 */
export function authorOf(record: Rec, entries: readonly Rec[] | null): StoredBy {
  const created = entries?.find((e) => e.action === "CREATE");
  const ownId = typeof record.createdBy === "number" ? idOf(record.createdBy) : null;
  return {
    userId: (created ? (idOf(created.userId) ?? (typeof created.changedBy === "number" ? idOf(created.changedBy) : null)) : null) ?? ownId,
    by: text(created?.changedBy) ?? text(record.createdBy),
    at: text(created?.createdAt) ?? text(record.createdAt),
  };
}

/**
 * Whether the user with id `userId` stored the record. The record was not listed before the
 * create went out (findStoredCreates leaves those out), so no time is compared.
 */
export function madeBy(author: StoredBy, userId: string | number | null | undefined): boolean {
  return userId !== null && userId !== undefined && author.userId !== null && author.userId === String(userId);
}
