import { format as formatDate, isValid, parseISO } from "date-fns";

export { cn } from "./utils";

export const DATE_FORMATS = {
  DD_MM_YY: "dd/MM/yy",
  DD_MM_YYYY: "dd/MM/yyyy",
  DD_MM_YY_DASH: "dd-MM-yy",
  DD_MM_YYYY_DASH: "dd-MM-yyyy",
  YY_MM_DD: "yy/MM/dd",
  YY_MM_DD_DASH: "yy-MM-dd",
  YYYY_MM_DD: "yyyy/MM/dd",
  YYYY_MM_DD_DASH: "yyyy-MM-dd",
} as const;

export type DateFormatPattern = (typeof DATE_FORMATS)[keyof typeof DATE_FORMATS];

export const DATE_FORMAT_OPTIONS: ReadonlyArray<{ label: string; value: DateFormatPattern }> =
  Object.values(DATE_FORMATS).map((p) => ({ label: p, value: p }));

export const DEFAULT_DATE_FORMAT = DATE_FORMATS.DD_MM_YY;
export const STORAGE_DATE_FORMAT = "yyyy-MM-dd";

export const HISTORY_EXCLUDED_FIELDS: ReadonlySet<string> = new Set([
  "pdcEntry",
  "bankEntry",
  "bankReconciled",
]);

export type DateSegment = "dd" | "mm" | "yy" | "yyyy";

export interface DateMaskSpec {
  segments: DateSegment[];
  separator: "/" | "-";
  isFullYear: boolean;
}

// ---- numbers and labels ----------------------------------------------------------------

const currencyFormat = new Intl.NumberFormat("en-AE", {
  style: "currency",
  currency: "AED",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

const numberFormat = new Intl.NumberFormat("en-AE", {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

export function formatCurrency(amount: number): string {
  return currencyFormat.format(amount);
}

export function formatNumber(amount: number): string {
  return numberFormat.format(amount);
}

export function formatEnumLabel(value: string): string {
  return value.replaceAll("_", " ");
}

const BYTE_UNITS = ["B", "KB", "MB", "GB"];

export function formatBytes(count: number): string {
  if (count === 0) return "0 B";
  const i = Math.floor(Math.log(count) / Math.log(1024));
  const value = count / Math.pow(1024, i);
  return `${i > 0 ? value.toFixed(1) : String(value)} ${BYTE_UNITS[i]}`;
}

// ---- dates -------------------------------------------------------------------------------

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export function toIsoDate(value: string | Date): string {
  if (typeof value === "string") {
    const t = value.indexOf("T");
    return t === -1 ? value : value.slice(0, t);
  }
  return `${pad(value.getUTCFullYear(), 4)}-${pad(value.getUTCMonth() + 1)}-${pad(value.getUTCDate())}`;
}

export function toIsoDateTime(value: string | Date): string {
  return typeof value === "string" ? value : value.toISOString();
}

export function workingYears(today: Date = new Date()): number[] {
  const years: number[] = [];
  for (let y = 2024; y <= today.getFullYear(); y++) years.push(y);
  return years;
}

// ---- typed dates under a mask ---------------------------------------------------------

export function parseDateFormat(pattern: string): DateMaskSpec {
  const separator = pattern.includes("-") ? "-" : "/";
  const segments = pattern.split(/[/-]/).map((part) => {
    const p = part.toLowerCase();
    return (p === "dd" || p === "mm" || p === "yy" || p === "yyyy" ? p : "dd") as DateSegment;
  });
  return { segments, separator, isFullYear: segments.includes("yyyy") };
}

function segmentWidth(segment: DateSegment, spec: DateMaskSpec): number {
  if (segment === "yy" || segment === "yyyy") return spec.isFullYear ? 4 : 2;
  return 2;
}

function splitDigits(digits: string, spec: DateMaskSpec): string[] {
  const clean = digits.replace(/\D/g, "");
  const parts: string[] = [];
  let at = 0;
  for (const segment of spec.segments) {
    const width = segmentWidth(segment, spec);
    parts.push(clean.slice(at, at + width));
    at += width;
  }
  return parts;
}

export function formatMaskedDigits(digits: string, spec: DateMaskSpec): string {
  const parts = splitDigits(digits, spec);
  let text = parts[0] ?? "";
  for (let i = 1; i < parts.length && i < 3; i++) {
    const previousFull = parts[i - 1].length === segmentWidth(spec.segments[i - 1], spec);
    if (!previousFull) break;
    text += spec.separator + parts[i];
  }
  return text;
}

export function maskedDigitsToIsoDate(digits: string, spec: DateMaskSpec): string {
  const parts = splitDigits(digits, spec);
  let day = "";
  let month = "";
  let year = "";
  spec.segments.forEach((segment, i) => {
    if (segment === "dd") day = parts[i];
    else if (segment === "mm") month = parts[i];
    else year = parts[i];
  });
  if (year.length === 2) year = (Number(year) > 50 ? "19" : "20") + year;
  return `${year}-${month}-${day}`;
}

export function isValidDateParts(day: string, month: string, year: string): boolean {
  const whole = /^\d+$/;
  if (!whole.test(day) || !whole.test(month) || !whole.test(year)) return false;
  const d = Number(day);
  const m = Number(month);
  const y = Number(year);
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  const probe = new Date(Date.UTC(2000, m - 1, d));
  probe.setUTCFullYear(y);
  return probe.getUTCMonth() === m - 1 && probe.getUTCDate() === d;
}

export function caretAfterDigits(typed: string, caret: number, formatted: string): number {
  const n = typed.slice(0, caret).replace(/\D/g, "").length;
  let seen = 0;
  for (let i = 0; i < formatted.length; i++) {
    if (/\d/.test(formatted[i])) {
      if (seen === n) return i;
      seen++;
    }
  }
  return formatted.length;
}

const ISO_DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

export function isoDateToMasked(iso: string, spec: DateMaskSpec): string {
  const m = ISO_DATE_ONLY.exec(iso);
  if (!m) return iso;
  const [, year, month, day] = m;
  return spec.segments
    .map((segment) => {
      if (segment === "dd") return day;
      if (segment === "mm") return month;
      if (segment === "yyyy") return year;
      return spec.isFullYear ? year : year.slice(2);
    })
    .join(spec.separator);
}

// ---- values ------------------------------------------------------------------------------

const ISO_DATE_PREFIX = /^\d{4}-\d{2}-\d{2}/;

function readIsoDate(text: string): Date | null {
  const date = parseISO(text);
  return isValid(date) ? date : null;
}

function fileNameOf(path: string): string {
  const last = path.slice(path.lastIndexOf("/") + 1);
  return last === "" ? path : last;
}

function documentName(item: unknown): string {
  if (typeof item === "string") return fileNameOf(item);
  if (item !== null && typeof item === "object") {
    const o = item as { path?: unknown; filePath?: unknown };
    if (typeof o.path === "string") return fileNameOf(o.path);
    if (typeof o.filePath === "string") return fileNameOf(o.filePath);
    return "document";
  }
  return String(item);
}

export function formatFieldValue(value: unknown, fieldName?: string): string {
  if (value === null || value === undefined || value === "") return "none";
  if (Array.isArray(value)) {
    if (value.length === 0) return "none";
    if (fieldName?.toLowerCase() === "documents") return value.map(documentName).join(", ");
    return value
      .map((item) => (item !== null && typeof item === "object" ? JSON.stringify(item) : String(item)))
      .join(", ");
  }
  if (typeof value === "object") return JSON.stringify(value);
  const text = String(value);
  const dateLike =
    (fieldName !== undefined && fieldName.toLowerCase().includes("date")) ||
    (typeof value === "string" && ISO_DATE_PREFIX.test(value));
  if (dateLike) {
    if (text.includes(",")) {
      return text
        .split(",")
        .map((part) => {
          const trimmed = part.trim();
          const date = readIsoDate(trimmed);
          return date ? formatDate(date, DEFAULT_DATE_FORMAT) : trimmed;
        })
        .join(", ");
    }
    const date = readIsoDate(text);
    if (date) return formatDate(date, DEFAULT_DATE_FORMAT);
  }
  return text;
}

function normalise(value: unknown): unknown {
  if (value === null || value === undefined) return null;
  if (typeof value === "boolean") return value ? "Yes" : "";
  if (value instanceof Date) return value.toISOString();
  return value;
}

// Objects compare by their JSON text; String() would make every two objects equal.
function textForm(value: unknown): string {
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

export function diffChangedFields<T extends Record<string, unknown>>(
  next: T,
  previous: Record<string, unknown>,
  ignored: readonly string[] = [],
): Partial<T> {
  const changed: Partial<T> = {};
  for (const key of Object.keys(next)) {
    if (ignored.includes(key)) continue;
    const a = normalise(next[key]);
    const b = normalise(previous[key]);
    const equal = a === b || (a !== null && b !== null && textForm(a) === textForm(b));
    if (!equal) (changed as Record<string, unknown>)[key] = next[key];
  }
  return changed;
}

export function parseStringList(value: unknown): string[] {
  let list: unknown = value;
  if (typeof value === "string") {
    try {
      list = JSON.parse(value);
    } catch {
      return [];
    }
  }
  return Array.isArray(list) ? list.filter((item): item is string => typeof item === "string") : [];
}
