import { format as formatDate, formatISO, isValid } from "date-fns";

import { readRecordDate } from "@/lib/documents/record-date";

import type { ColumnTypeSetting } from "./column-types";
import { numberText, type NumberText } from "./number-text";

/** Joins a cell's variants, so that no term can match across two of them. */
export const VARIANT_SEPARATOR = "\u0000";

const EXTRA_DATE_FORMATS = ["dd/MM/yy", "dd/MM/yyyy", "yyyy/MM/dd"];

const groupedTwoDecimals = numberText("en-AE", 2, 2);

// Building a number format is far dearer than using one: keep one per locale and shape.
const formats = new Map<string | undefined, [NumberText, NumberText]>();
function numberFormat(locale: string | undefined, twoDecimals: boolean): NumberText {
  let pair = formats.get(locale);
  if (!pair) formats.set(locale, (pair = [numberText(locale), numberText(locale, 2, 2)]));
  return pair[twoDecimals ? 1 : 0];
}

export interface SearchTextOptions {
  /** The locale of the "separator" number formats; the user's own when absent. */
  locale?: string;
}

// Only real numbers: Number("") and Number("  ") are 0, which no cell shows.
export function readNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const n = Number(value.trim());
  return Number.isFinite(n) ? n : null;
}

function plainText(value: unknown): string {
  return value instanceof Date ? formatISO(value) : String(value);
}

function dateVariants(value: unknown, setting: ColumnTypeSetting): string[] {
  // The day the text names, as the cell shows it: a day stored as midnight UTC
  // ("yyyy-MM-ddT00:00:00.000Z") is still that day west of UTC.
  const date = readRecordDate(value);
  if (!date) return [];
  const iso = formatISO(date);
  const variants = [plainText(value), iso, iso.slice(0, 10)];
  const patterns = setting.format ? [setting.format, ...EXTRA_DATE_FORMATS] : EXTRA_DATE_FORMATS;
  for (const pattern of patterns) {
    try {
      variants.push(formatDate(date, pattern));
    } catch {
      // A pattern date-fns cannot read shows nothing to search.
    }
  }
  return variants;
}

/** How a number column shows a number, under its format. */
export function numberShown(setting: ColumnTypeSetting, options: SearchTextOptions = {}): (n: number) => string {
  switch (setting.format) {
    case "decimal":
      return (n) => n.toFixed(2);
    case "separator":
      return numberFormat(options.locale, false);
    case "decimal-separator":
      return numberFormat(options.locale, true);
    default:
      return groupedTwoDecimals;
  }
}

function numberVariants(value: unknown, setting: ColumnTypeSetting, options: SearchTextOptions): string[] {
  const n = readNumber(value);
  if (n === null) return [String(value)];
  const plain = String(n);
  // A number kept as text is shown as it is stored too: a cheque number keeps its leading zeros.
  if (typeof value === "string" && value !== plain) return [value, plain, numberShown(setting, options)(n)];
  return [plain, numberShown(setting, options)(n)];
}

function variantsOf(value: unknown, setting: ColumnTypeSetting | undefined, options: SearchTextOptions): string[] {
  if (value === null || value === undefined || value === "") return [];
  // A list is searched item by item under the column's own type (a list of dates reads as dates).
  if (Array.isArray(value)) return value.flatMap((item) => variantsOf(item, setting, options));
  switch (setting?.type) {
    case "date":
      return dateVariants(value, setting);
    case "number":
      return numberVariants(value, setting, options);
    case "checkbox":
      if (value === "Yes" || value === true) return ["yes"];
      if (value === "No" || value === false) return ["no"];
      return [];
  }
  if (value instanceof Date) return isValid(value) ? [formatISO(value)] : [];
  if (typeof value === "object") return [];
  return [String(value)];
}

/** Joins texts with the separator, leaving out empty ones and repeats. */
function joinVariants(variants: readonly string[]): string {
  let out = "";
  for (let i = 0; i < variants.length; i++) {
    const v = variants[i];
    if (v === "") continue;
    let repeat = false;
    for (let j = 0; j < i && !repeat; j++) repeat = variants[j] === v;
    if (!repeat) out = out === "" ? v : out + VARIANT_SEPARATOR + v;
  }
  return out;
}

/** The text of a cell that the table search looks in: every form in which the value is shown. */
export function searchText(value: unknown, setting?: ColumnTypeSetting, options: SearchTextOptions = {}): string {
  // Most cells are one text: no list or join for them.
  if (typeof value === "string" && (setting === undefined || setting.type === "text" || setting.type === "select")) return value;
  // A number is two texts at most, and a long list has one in every record: joined as they are.
  if (setting?.type === "number" && (typeof value === "number" || typeof value === "string") && value !== "") {
    const variants = numberVariants(value, setting, options);
    if (variants.length === 3) return joinVariants(variants);
    const [plain, shown] = variants;
    return shown === undefined || shown === plain ? plain : plain + VARIANT_SEPARATOR + shown;
  }
  const variants = variantsOf(value, setting, options);
  return variants.length === 1 ? variants[0] : joinVariants(variants);
}
