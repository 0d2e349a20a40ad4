// The settings page's two server-wide values: the sales-cash day limit and the date format.
import { DATE_FORMAT_OPTIONS, DEFAULT_DATE_FORMAT } from "@/lib/format";

export const SALES_CASH_KEY = "maxSalesCashDateDays";
export const DATE_FORMAT_KEY = "dateFormat";
export const DEFAULT_SALES_CASH_DAYS = "5";
export { DEFAULT_DATE_FORMAT };
// Each value's label on the settings page, so every message names it as the user reads it.
export const SETTING_LABELS: Record<string, string> = {
  [SALES_CASH_KEY]: "Maximum Days Difference",
  [DATE_FORMAT_KEY]: "Date Format",
};
export const SALES_CASH_RANGE_MESSAGE = "Please enter a value between 1 and 365";

// Leading digits as a whole number ("12abc" is 12); null when there are none or out of 1-365.
export function parseSalesCashDays(text: string): number | null {
  const m = /^\s*\+?(\d+)/.exec(text);
  if (!m) return null;
  const n = Number.parseInt(m[1], 10);
  return n >= 1 && n <= 365 ? n : null;
}

export function isDateFormat(value: unknown): boolean {
  return DATE_FORMAT_OPTIONS.some((o) => o.value === value);
}
