// How the typed cells turn values into text.
import { format as formatDate, isValid, parseISO } from "date-fns";

import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { memoByText } from "@/lib/text-memo";

export function readCellNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const n = Number(value.trim());
  return Number.isFinite(n) ? n : null;
}

// One formatter of each shape in the user's locale; building one per cell is slow.
let grouped: Intl.NumberFormat | undefined;
let groupedTwoDecimals: Intl.NumberFormat | undefined;

export function formatCellNumber(n: number, format?: string): string {
  switch (format) {
    case "decimal":
      return n.toFixed(2);
    case "separator":
      return (grouped ??= new Intl.NumberFormat()).format(n);
    case "decimal-separator":
      return (groupedTwoDecimals ??= new Intl.NumberFormat(undefined, { minimumFractionDigits: 2, maximumFractionDigits: 2 })).format(n);
    default:
      return String(n);
  }
}

// Dates repeat down a column and formatting one is dear: texts are kept per pattern and value,
// and a memo that grows past its limit starts over.
const dateTexts = new Map<string, (value: string) => string | null>();

/** A stored day ("yyyy-MM-dd" or an ISO date-time) as text, the day its text names; null when it is none. */
export function formatCellDate(value: unknown, pattern?: string): string | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const key = pattern || "";
  let format = dateTexts.get(key);
  if (!format) dateTexts.set(key, (format = memoByText((v) => formatDay(v, pattern), 5000)));
  return format(value);
}

function formatDay(value: string, pattern?: string): string | null {
  // The calendar day is read from the text: midnight UTC is still the day before west of UTC.
  const text = value.trim();
  const day = /^\d{4}-\d{2}-\d{2}/.exec(text);
  const date = parseISO(day ? day[0] : text);
  if (!isValid(date)) return null;
  try {
    return formatDate(date, pattern || DEFAULT_DATE_FORMAT);
  } catch {
    return formatDate(date, DEFAULT_DATE_FORMAT);
  }
}
