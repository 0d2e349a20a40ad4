// A record as the lists keep it: the amount a number (null when absent or 0), the dates and time
// stamps ISO date-time text (null when absent or unreadable).
import { dayToIsoDateTime } from "./changes";

// Text as toISOString writes it, naming a real instant, is what the parser would give back: the
// lists' dates mostly arrive so, and reading every date of a year's records takes a good part of
// a page's load. Anything else (a roll-over such as 30 February included) goes to the parser.
const CANONICAL = /^\d{4}-\d{2}-\d{2}T(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3}Z$/;
const DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// The number the digits from `start` to `end` write (the pattern has checked they are digits).
function digitsAt(text: string, start: number, end: number): number {
  let n = 0;
  for (let i = start; i < end; i++) n = n * 10 + text.charCodeAt(i) - 48;
  return n;
}

function isCanonical(text: string): boolean {
  // Tested without captures, the parts read in place: this runs for every date of a year's list.
  if (!CANONICAL.test(text)) return false;
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 7);
  const day = digitsAt(text, 8, 10);
  if (month < 1 || month > 12 || day < 1 || day > DAYS_IN_MONTH[month - 1]) return false;
  return month !== 2 || day < 29 || (year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0));
}

function isoDateTime(value: unknown): string | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  if (isCanonical(value)) return value;
  const text = value.trim();
  // A bare calendar day is that day's midnight; no zone may move it.
  const day = dayToIsoDateTime(text);
  if (day !== null) return day;
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? null : at.toISOString();
}

/**
 * The record as the lists keep it. `fresh`: the record was just read from an answer that nothing
 * else holds (a year's list), and is changed where it is rather than copied: copying every record
 * of a year costs several times what changing them in place does, most of it in collecting.
 */
export function normaliseListedRecord<T extends Record<string, unknown>>(record: T, dateFields: readonly string[], fresh = false): T {
  const out: Record<string, unknown> = fresh ? record : { ...record };
  const n = typeof record.amount === "number" ? record.amount : typeof record.amount === "string" && record.amount.trim() !== "" ? Number(record.amount) : NaN;
  out.amount = Number.isFinite(n) && n !== 0 ? n : null;
  for (const f of dateFields) out[f] = isoDateTime(record[f]);
  for (const f of ["createdAt", "updatedAt"]) if (f in record) out[f] = isoDateTime(record[f]) ?? record[f];
  return out as T;
}
