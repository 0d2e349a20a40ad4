// A create whose answer was lost may have been stored. The year's list, read again, tells: the
// record the create made is the one with the request's own id (a kind whose client names its
// records), else the one that holds the request's serial number and every value it sent and was
// not listed before the create went out.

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
    if (ISO_DATE.test(sent) && ISO_DATE.test(stored)) return Date.parse(sent) === Date.parse(stored);
    return sent.trim() === stored.trim();
  }
  return sent === stored;
}

/** The stored record a lost create made, or undefined when the list does not hold it. */
export function findStoredCreate(request: Rec, list: readonly unknown[], listedBefore: ReadonlySet<string> = new Set()): Rec | undefined {
  const records = list.filter((r): r is Rec => r !== null && typeof r === "object");
  if (!isEmpty(request.id)) return records.find((r) => String(r.id) === String(request.id));
  if (isEmpty(request.slNo)) return undefined;
  return records.find(
    (r) =>
      !listedBefore.has(String(r.id)) &&
      String(r.slNo ?? "").trim() === String(request.slNo).trim() &&
      Object.entries(request).every(([key, value]) => key === "slNo" || sameStoredValue(value, r[key])),
  );
}
