// How narration inputs are judged and written: calendar dates as dd/MM/yy, amounts in "en-US"
// with two decimals.
import { format } from "date-fns";

import { readRecordDate } from "@/lib/documents/record-date";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";

export type NarrationDate = string | Date | null | undefined;
export type NarrationAmount = number | string | null | undefined;

// Blank text is no value: it would only leave gaps in the sentence.
export function isGivenText(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

export function isGivenDate(value: NarrationDate): boolean {
  return value instanceof Date || isGivenText(value);
}

// Text amounts are converted; text that is no number counts as no amount.
export function readAmount(value: NarrationAmount): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value !== "string" || value.trim() === "") return 0;
  const n = Number(value.trim());
  return Number.isFinite(n) ? n : 0;
}

export function isGivenAmount(value: NarrationAmount): boolean {
  return readAmount(value) !== 0;
}

const amountFormat = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function writeAmount(value: NarrationAmount): string {
  return amountFormat.format(readAmount(value));
}

// Days written before, by their stored text: a row builds its narration again on every
// keystroke, and reading and writing a day is most of that.
const writtenDays = new Map<string, string>();
const WRITTEN_DAYS_KEPT = 2000;

// The stored day itself (a "yyyy-MM-dd" or date-time text is read as that local calendar day),
// so the text never moves a day with the time zone; an unreadable date is written empty.
export function writeDate(value: NarrationDate): string {
  if (typeof value !== "string") {
    const date = readRecordDate(value);
    return date ? format(date, DEFAULT_DATE_FORMAT) : "";
  }
  let text = writtenDays.get(value);
  if (text === undefined) {
    const date = readRecordDate(value);
    text = date ? format(date, DEFAULT_DATE_FORMAT) : "";
    if (writtenDays.size >= WRITTEN_DAYS_KEPT) writtenDays.clear();
    writtenDays.set(value, text);
  }
  return text;
}

// Later by calendar day; false when either date cannot be read.
export function isLaterDay(later: NarrationDate, earlier: NarrationDate): boolean {
  const a = readRecordDate(later);
  const b = readRecordDate(earlier);
  return a !== null && b !== null && a.getTime() > b.getTime();
}

export function writeText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function normalisedType(value: unknown): string {
  return typeof value === "string" ? value.trim().toUpperCase() : "";
}
