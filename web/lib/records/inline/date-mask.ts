// What a masked date box shows and hands its form, as plain functions of the typed text: digits
// fill the format's segments, a full set of digits becomes a "yyyy-MM-dd" calendar day.
import { format as formatDate, isValid, parseISO } from "date-fns";

import {
  caretAfterDigits,
  DEFAULT_DATE_FORMAT,
  formatMaskedDigits,
  isoDateToMasked,
  isValidDateParts,
  maskedDigitsToIsoDate,
  parseDateFormat,
  STORAGE_DATE_FORMAT,
  type DateMaskSpec,
} from "@/lib/format";

const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// A "yyyy-MM-dd" text naming a day that exists; read from its parts, so no zone can move it.
export function isIsoCalendarDate(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const m = ISO_DAY.exec(value);
  return m !== null && isValidDateParts(m[3], m[2], m[1]);
}

export function maskDigitCount(spec: DateMaskSpec): number {
  return spec.isFullYear ? 8 : 6;
}

// A real ISO day is shown in the mask; anything else (a half-typed or foreign text) as it is.
export function maskedDateText(value: string, format: string = DEFAULT_DATE_FORMAT): string {
  return isIsoCalendarDate(value) ? isoDateToMasked(value, parseDateFormat(format)) : value;
}

export interface MaskedDateTyping {
  /** The text the box shows. */
  text: string;
  /** Where the caret goes in that text. */
  caret: number;
  /** Whether the box shows the red look. */
  error: boolean;
  /** What the form is given: an ISO day, the empty text, or nothing (null). */
  change: string | null;
  /** Whether the date is complete, so the row may move on. */
  complete: boolean;
}

export function typeMaskedDate(typed: string, caret: number, format: string = DEFAULT_DATE_FORMAT): MaskedDateTyping {
  const spec = parseDateFormat(format);
  const digits = typed.replace(/\D/g, "");
  const text = formatMaskedDigits(digits, spec);
  const at = caretAfterDigits(typed, caret, text);
  if (digits.length === 0) return { text, caret: at, error: false, change: "", complete: false };
  if (digits.length !== maskDigitCount(spec)) return { text, caret: at, error: false, change: null, complete: false };
  const iso = maskedDigitsToIsoDate(digits, spec);
  return isIsoCalendarDate(iso)
    ? { text, caret: at, error: false, change: iso, complete: true }
    : { text, caret: at, error: true, change: null, complete: false };
}

// The calendar's selected day: the value as a local day when it is a real ISO day.
export function calendarDayOf(value: string): Date | undefined {
  if (!isIsoCalendarDate(value)) return undefined;
  const day = parseISO(value);
  return isValid(day) ? day : undefined;
}

// A day chosen in the calendar, as the local calendar day it shows.
export function isoDayOf(day: Date): string {
  return formatDate(day, STORAGE_DATE_FORMAT);
}

// What a masked box holds, as the row judges it before saving: nothing, a real day, some digits
// short of a day, or a full set of digits that names no day.
export type MaskedDateStatus = "empty" | "complete" | "partial" | "invalid";

export function maskedDateStatus(shown: string, format: string = DEFAULT_DATE_FORMAT): MaskedDateStatus {
  const text = String(shown ?? "");
  const digits = text.replace(/\D/g, "");
  if (isIsoCalendarDate(text)) return "complete";
  const spec = parseDateFormat(format);
  if (digits.length === 0) return "empty";
  if (digits.length !== maskDigitCount(spec)) return "partial";
  return isIsoCalendarDate(maskedDigitsToIsoDate(digits, spec)) ? "complete" : "invalid";
}

// A box that is half typed or names no day keeps its row from saving.
export function blocksSave(status: MaskedDateStatus | undefined): boolean {
  return status === "partial" || status === "invalid";
}
