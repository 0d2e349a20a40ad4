// A deposit's sales cash dates: the multi-date box's typing, and the rule that each day is not
// after the deposit date and at most the configured number of calendar days before it.
import { differenceInCalendarDays, format as formatDate, isValid, parseISO } from "date-fns";

import { DEFAULT_DATE_FORMAT, caretAfterDigits, formatMaskedDigits, maskedDigitsToIsoDate, parseDateFormat } from "@/lib/format";

import { isIsoCalendarDate, maskDigitCount, maskedDateText } from "./date-mask";
import type { FieldIssue } from "./checks";
import { salesCashDateParts } from "./checks";

export const DEFAULT_MAX_SALES_CASH_DAYS = 5;

// The setting as stored: a whole number above 0, else the default ("0", "x", nothing).
export function maxSalesCashDays(setting: unknown): number {
  const text = typeof setting === "number" ? String(setting) : typeof setting === "string" ? setting.trim() : "";
  if (!/^\d+$/.test(text)) return DEFAULT_MAX_SALES_CASH_DAYS;
  const n = Number(text);
  return n > 0 ? n : DEFAULT_MAX_SALES_CASH_DAYS;
}

const shown = (day: Date) => formatDate(day, "dd/MM/yyyy");

// The first sales cash day that is after the deposit or too long before it, as its message.
export function salesCashDistanceIssue(depositDate: unknown, salesCash: unknown, maxDays: number): FieldIssue | null {
  if (typeof depositDate !== "string" || !isIsoCalendarDate(depositDate)) return null;
  const deposit = parseISO(depositDate);
  for (const part of salesCashDateParts(salesCash)) {
    if (!isIsoCalendarDate(part)) continue;
    const day = parseISO(part);
    if (!isValid(day)) continue;
    const days = differenceInCalendarDays(deposit, day);
    if (days < 0) return { field: "salesCashDate", message: `Sales cash date ${shown(day)} cannot be after the deposit date ${shown(deposit)}` };
    if (days > maxDays) {
      return { field: "salesCashDate", message: `Sales cash date ${shown(day)} is ${days} days before deposit date (max allowed: ${maxDays} days)` };
    }
  }
  return null;
}

export interface SalesCashTyping {
  text: string;
  caret: number;
  /** Some part has all its digits but names no real day. */
  error: boolean;
  /** The new value: the days as "yyyy-MM-dd" joined by ",", "" when emptied, else null (unchanged). */
  change: string | null;
}

// Typing in the box: each comma-separated part re-masked on its own, the value only when every
// part is a whole real day.
export function typeSalesCashDates(typed: string, caret: number, format: string = DEFAULT_DATE_FORMAT): SalesCashTyping {
  const spec = parseDateFormat(format);
  const want = maskDigitCount(spec);
  const digitParts = typed.split(",").map((p) => p.replace(/\D/g, "").slice(0, want));
  const masked = digitParts.filter((d) => d !== "").map((d) => formatMaskedDigits(d, spec));
  // A comma just typed after a part stays, so the next day can follow it.
  const text = masked.join(", ") + (masked.length > 0 && /,\s*$/.test(typed) ? ", " : "");
  const parts = digitParts;
  const filled = parts.filter((d) => d !== "");
  const isos = filled.map((d) => (d.length === want ? maskedDigitsToIsoDate(d, spec) : null));
  const allGood = filled.length > 0 && isos.every((iso) => iso !== null && isIsoCalendarDate(iso));
  // Red only for a whole part that names no day, not for the next day still being typed.
  const wrongDay = isos.some((iso) => iso !== null && !isIsoCalendarDate(iso));
  const change = filled.length === 0 ? "" : allGood ? (isos as string[]).join(",") : null;
  return { text, caret: caretAfterDigits(typed, caret, text), error: wrongDay, change };
}

// The value as the box shows it: each real day in the format, anything else as it is.
export function salesCashDatesText(value: unknown, format: string = DEFAULT_DATE_FORMAT): string {
  if (typeof value !== "string" || value.trim() === "") return "";
  return salesCashDateParts(value)
    .map((p) => maskedDateText(p, format))
    .join(", ");
}
