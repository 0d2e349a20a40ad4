// A create whose answer was lost may have been stored. The year's list, read again, tells: the
// record the create made is the one with the request's own id (a kind whose client names its
// records), else one that holds the request's serial number and every value it sent and was
// not listed before the create went out. Such a record may as well be another user's, entered
// at the same time: it is the row's own only when its author is the user (authorship).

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
  /** The user's id, where the server gives one; null when it does not. */
  userId: string | null;
  /** The user's name (two users may share one); null when unknown. */
  by: string | null;
  /** ISO date-time text, shown only; null when unknown. */
  at: string | null;
}

const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);
const idOf = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? String(v) : text(v));

/**
 * The author of a stored record: its audit trail's CREATE entry (the user id where the server
 * gives one, and the `changedBy` name), else the record's own `createdBy` (an id when a number,
 * else a name).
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

/** The signed-in user, as far as a stored record's author can be told against them. */
export interface Me {
  id: string | number | null;
  name: string | null;
  /** Whether the users list shows another user of the same name: false where this user may not
   *  read the list (no such sign), null when it could be read but was not. */
  nameShared: boolean | null;
}

/** Whose a stored record is: the user's, another user's, or it cannot be told. */
export type Authorship = "mine" | "other" | "unknown";

const sameName = (a: string, b: string) => a.trim() === b.trim();

/** Whether `name` is held by more than one of `users`. */
export function nameSharedIn(users: readonly { name?: unknown }[], name: string): boolean {
  return users.filter((u) => typeof u.name === "string" && sameName(u.name, name)).length > 1;
}

/**
 * Whose a record is, by its author: the user id where the server gives one; else the name: one
 * that is the user's own is the user's unless the users list shows another user of that name (a
 * name two users share cannot tell, nor one whose list was readable but not read); else it cannot
 * be told. The record was not listed before the create went out (findStoredCreates leaves those
 * out), so no time is compared.
 */
export function authorship(author: StoredBy, me: Me): Authorship {
  const myId = me.id === null || me.id === undefined || me.id === "" ? null : String(me.id);
  if (author.userId !== null && myId !== null) return author.userId === myId ? "mine" : "other";
  if (author.by === null || !me.name) return "unknown";
  if (!sameName(author.by, me.name)) return "other";
  return me.nameShared === false ? "mine" : "unknown";
}

/**
 * Whether the users list shows another user of `name`, for a user of `role`: only an
 * administrator may read it, so another user's list, unreadable, shows no one (false, not read);
 * an administrator's list that could not be read tells nothing (null).
 */
export async function nameSharedFor(role: unknown, name: string, readUsers: () => Promise<readonly { name?: unknown }[]>): Promise<boolean | null> {
  if (role !== "ADMIN") return false;
  return readUsers().then((users) => nameSharedIn(users, name), () => null);
}
