// What an inline row sends for an opened record: the fields this user changed since the row opened
// (or last saved), and of those only the ones that still change the record as it now stands.
import { diffChangedFields } from "@/lib/format";

const isBlank = (v: unknown) => v === null || v === undefined || v === "";

export interface ChangeOptions {
  /** Date fields: left out of the request when empty, so an emptied one is sent as null. */
  dateFields: readonly string[];
  /** Keys never compared (the record's id, year, documents). */
  ignored?: readonly string[];
}

const IGNORED = ["id", "year", "documents"];

// The fields of `request` that change `record`. A record's null counts as absent: the empty text,
// an unset flag or an amount of 0 over a null stored value is no change.
export function rowChanges(
  request: Readonly<Record<string, unknown>>,
  record: Readonly<Record<string, unknown>>,
  options: ChangeOptions,
): Record<string, unknown> {
  const ignored = options.ignored ?? IGNORED;
  const changed: Record<string, unknown> = diffChangedFields({ ...request }, { ...record }, ignored);
  for (const key of Object.keys(changed)) {
    const next = changed[key];
    if (isBlank(record[key]) && (isBlank(next) || next === 0)) delete changed[key];
  }
  for (const field of options.dateFields) {
    if (ignored.includes(field)) continue;
    if (isBlank(request[field]) && !isBlank(record[field])) changed[field] = null;
  }
  return changed;
}

/**
 * The fields of `request` that this user changed: those that differ from `base` (the request the
 * row's values made when it opened or last saved), or that they typed in since (`typed`: typed back
 * to the base while the stored value moved, it is still theirs), and that change `record` as it is
 * now, or any they typed in while a write of the record is out (`writeOut`). A field that another
 * user changed meanwhile and this one did not is never sent back.
 */
export function changesSince(
  request: Readonly<Record<string, unknown>>,
  base: Readonly<Record<string, unknown>>,
  record: Readonly<Record<string, unknown>>,
  options: ChangeOptions,
  typed: readonly string[] = [],
  writeOut = false,
): Record<string, unknown> {
  const mine = rowChanges(request, base, options);
  const changed = rowChanges(request, record, options);
  for (const key of Object.keys(changed)) if (!(key in mine) && !typed.includes(key)) delete changed[key];
  // Typed in, and already what the record holds: still sent while a write of the record is out
  // (from a row closed before), as that one may change it before this one lands.
  for (const key of typed) if (!(key in changed) && (key in mine || writeOut) && key in request) changed[key] = request[key];
  return changed;
}

/**
 * A refreshed record taken into an open row: a field this user has not touched since `base`
 * takes the stored value, one they changed, or are typing in (`typing`: a box whose text is not
 * yet a value), keeps what they have. `conflicts`: the fields kept while the stored value moved
 * away from the base, to be told to the user. The base moves to the stored value wherever the row
 * now agrees with it. Unchanged inputs come back as the same objects.
 */
export function takeStoredValues<V extends Record<string, unknown>>(
  base: V,
  now: V,
  stored: Record<string, unknown>,
  typing: ReadonlySet<string> = new Set(),
): { values: V; base: V; conflicts: string[] } {
  const json = (v: unknown) => JSON.stringify(v);
  let values = now;
  let nextBase = base;
  const conflicts: string[] = [];
  for (const [field, value] of Object.entries(stored)) {
    const was = json(base[field]);
    if (json(value) === was) continue;
    if (!typing.has(field) && json(now[field]) === was) values = { ...values, [field]: value };
    else if (typing.has(field) || json(now[field]) !== json(value)) {
      conflicts.push(field);
      continue;
    }
    nextBase = { ...nextBase, [field]: value };
  }
  return { values, base: nextBase, conflicts };
}

const stampOf = (r: Readonly<Record<string, unknown>> | undefined) => (r && typeof r.updatedAt === "string" ? Date.parse(r.updatedAt) : NaN);

/**
 * Whether `next` is an older state of the record than `listed`, by the server's own `updatedAt`
 * on both (two server times, never the desk's clock). Unknown times are not older.
 */
export function isOlderState(next: Readonly<Record<string, unknown>>, listed: Readonly<Record<string, unknown>>): boolean {
  const a = stampOf(next);
  const b = stampOf(listed);
  return Number.isFinite(a) && Number.isFinite(b) && a < b;
}

/**
 * Whether the answer `next` to this page's own save, sent over the copy `sentOver`, may replace
 * `shown`. A push is always taken (the server sends them in order); only an answer can be older
 * than what is shown: when a push came in while it was out. So the answer is taken when `shown` is
 * still the copy it was sent over (whatever its stamp, even one ahead of any clock), else only
 * when the server stamped it later than `shown`: an equal stamp is not later. Unknown stamps take it.
 */
export function answerReplaces(
  next: Readonly<Record<string, unknown>>,
  shown: Readonly<Record<string, unknown>>,
  sentOver?: Readonly<Record<string, unknown>>,
): boolean {
  if (sentOver !== undefined && (shown === sentOver || (typeof shown.updatedAt === "string" && shown.updatedAt === sentOver.updatedAt))) return true;
  const a = stampOf(next);
  const b = stampOf(shown);
  return !Number.isFinite(a) || !Number.isFinite(b) || a > b;
}
