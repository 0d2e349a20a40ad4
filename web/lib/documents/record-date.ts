// A record's date for file names: a calendar day read locally, never through `new Date(text)`.
import { isValid, parseISO } from "date-fns";

const LEADING_DAY = /^\d{4}-\d{2}-\d{2}(?!\d)/;

export function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && !(typeof value === "string" && value.trim() === "");
}

// The first present value among the keys, or undefined.
export function firstPresent(record: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const key of keys) if (isPresent(record[key])) return record[key];
  return undefined;
}

// A stored day ("yyyy-MM-dd", or a date-time text, whose leading day is the record's day) as
// local midnight of that day; null when the value cannot be read as a date.
export function readRecordDate(value: unknown): Date | null {
  if (value instanceof Date) return isValid(value) ? value : null;
  if (typeof value !== "string") return null;
  const text = value.trim();
  const day = LEADING_DAY.exec(text);
  const date = parseISO(day ? day[0] : text);
  return isValid(date) ? date : null;
}
