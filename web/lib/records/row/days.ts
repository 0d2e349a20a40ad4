// Stored calendar days. A record's date is the day its text writes, whatever time or offset
// follows it: "2024-01-15T00:00:00" read as a local time is still 14 January in UTC east of it,
// and "…T00:00:00+04:00" is 14 January in UTC anywhere.

const ISO_DAY = /^(\d{4}-\d{2}-\d{2})/;
const DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** The day part of a stored date or date-time text ("yyyy-MM-dd"), read from the text; "" when none. */
export function dayOf(value: unknown): string {
  if (typeof value !== "string") return "";
  const m = ISO_DAY.exec(value.trim());
  return m ? m[1] : "";
}

/** Whether two stored date texts write the same day (both empty counts as the same). */
export function sameDay(a: unknown, b: unknown): boolean {
  return dayOf(a) === dayOf(b);
}

/** A "yyyy-MM-dd" day as the date-time text the server stores; empty or foreign text gives null. */
export function dayToIsoDateTime(day: unknown): string | null {
  if (typeof day !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(day)) return null;
  return `${day}T00:00:00.000Z`;
}

// The number the digits from `start` to `end` write (the caller has checked they are digits).
function digitsAt(text: string, start: number, end: number): number {
  let n = 0;
  for (let i = start; i < end; i++) n = n * 10 + text.charCodeAt(i) - 48;
  return n;
}

/**
 * Whether text that starts "yyyy-MM-dd" (digits checked by the caller) names a day of the
 * calendar, no 30 February. Read in place: this runs for every date of a year's list.
 */
export function isCalendarDay(text: string): boolean {
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 7);
  const day = digitsAt(text, 8, 10);
  if (month < 1 || month > 12 || day < 1 || day > DAYS_IN_MONTH[month - 1]) return false;
  return month !== 2 || day < 29 || (year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0));
}
