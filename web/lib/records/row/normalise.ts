// A record as the lists keep it: the amount a number (null when absent or 0), the dates and time
// stamps ISO date-time text (null when absent or unreadable).
import { dayOf, dayToIsoDateTime, isCalendarDay } from "./days";

// Text as toISOString writes it, naming a real instant, is what the parser would give back: the
// lists' dates mostly arrive so, and reading every date of a year's records takes a good part of
// a page's load. Anything else (a roll-over such as 30 February included) goes to the parser.
const CANONICAL = /^\d{4}-\d{2}-\d{2}T(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3}Z$/;

// Tested without captures, the day read in place.
function isCanonical(text: string): boolean {
  return CANONICAL.test(text) && isCalendarDay(text);
}

// A time stamp: the instant the text names.
function isoDateTime(value: unknown): string | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  if (isCanonical(value)) return value;
  const text = value.trim();
  const day = dayToIsoDateTime(text);
  if (day !== null) return day;
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? null : at.toISOString();
}

// A calendar day: the day its text writes, at midnight UTC, whatever time or offset follows it (a
// time without an offset is local to the parser, and an offset moves the instant to another day).
function storedDay(value: unknown): string | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  if (isCanonical(value)) return value;
  const text = value.trim();
  if (isCanonical(text)) return text;
  const day = dayOf(text);
  if (day !== "" && isCalendarDay(day) && (text === day || !Number.isNaN(Date.parse(text)))) return dayToIsoDateTime(day);
  return isoDateTime(text);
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
  for (const f of dateFields) out[f] = storedDay(record[f]);
  for (const f of ["createdAt", "updatedAt"]) if (f in record) out[f] = isoDateTime(record[f]) ?? record[f];
  return out as T;
}
