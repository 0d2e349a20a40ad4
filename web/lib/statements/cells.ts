// Reading one spreadsheet cell: dates (serial numbers and the bank's text forms) at midnight
// UTC, amounts, and the cell as text.
export type Cell = string | number | boolean | Date | null;

const DAY_MS = 86_400_000;
const SERIAL_EPOCH = Date.UTC(1899, 11, 31);
const SERIAL_EPOCH_1904 = Date.UTC(1904, 0, 1);
// Serial 1462 of the 1900 system is day 0 of the 1904 system.
const DAYS_1904 = 1462;
const MAX_SERIAL = 80_000;
const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// A day that exists, at midnight UTC; 31-Feb and the like are no date.
function utcDay(year: number, month: number, day: number): Date | null {
  if (!(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)) return null;
  const d = new Date(Date.UTC(year, month - 1, day));
  d.setUTCFullYear(year);
  return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day ? d : null;
}

// A date cell's day is the whole part of its serial number: its time of day never moves it.
// The 1900 date system counts a 29 February 1900 (day 60), so days after it are one behind;
// the 1904 system counts from 1 January 1904 (day 0).
function fromSerial(n: number, date1904 = false): Date | null {
  if (!Number.isFinite(n)) return null;
  const days = Math.floor(n);
  if (date1904) {
    if (days < 0 || days > MAX_SERIAL - DAYS_1904) return null;
    return new Date(SERIAL_EPOCH_1904 + days * DAY_MS);
  }
  if (days < 1 || days > MAX_SERIAL) return null;
  return new Date(SERIAL_EPOCH + (days > 60 ? days - 1 : days) * DAY_MS);
}

// A time after the day is allowed (exports of timestamps), never read: the written day counts.
const TIME = String.raw`(?:[ T]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:\s*[AaPp][Mm])?)?`;
const DMY_MON = new RegExp(String.raw`^(\d{1,2})-([A-Za-z]{3})-(\d{4})${TIME}$`);
const DMY_SLASH = new RegExp(String.raw`^(\d{1,2})\/(\d{1,2})\/(\d{4})${TIME}$`);
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const ISO_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:?\d{2})?$/;
// A day's serial number as a spreadsheet writes it in text: whole, five digits (1927 on), so
// that a count or a figure ("1", "2,000.00") in a text is never a day of 1900.
const SERIAL_TEXT = /^\d{2},?\d{3}$/;

// Only day-first and ISO forms and a day's serial number: nothing is ever read month-first, and
// no other text is guessed at. An ISO text with a time keeps its written day whatever its offset.
function readTextDate(raw: string, date1904: boolean): Date | null {
  const t = raw.trim();
  if (t === "") return null;
  let m = DMY_MON.exec(t);
  if (m) {
    const month = MONTHS.indexOf(m[2].toLowerCase());
    return month < 0 ? null : utcDay(Number(m[3]), month + 1, Number(m[1]));
  }
  if (SERIAL_TEXT.test(t)) return fromSerial(Number(t.replace(",", "")), date1904);
  if ((m = DMY_SLASH.exec(t))) return utcDay(Number(m[3]), Number(m[2]), Number(m[1]));
  if ((m = ISO_DAY.exec(t) ?? ISO_TIME.exec(t))) return utcDay(Number(m[1]), Number(m[2]), Number(m[3]));
  return null;
}

/**
 * The date a cell holds: serial numbers (in the workbook's date system) and text dates at
 * midnight UTC; null when none.
 */
export function readStatementDate(v: unknown, date1904 = false): Date | null {
  if (v === null || v === undefined) return null;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? null : v;
  if (typeof v === "number") return fromSerial(v, date1904);
  if (typeof v === "string") return readTextDate(v, date1904);
  return null;
}

// The body of an amount once its sign, currency and blanks are taken off: each form says which
// mark is the decimal point. Forms not listed (1,2,3 or 1.234.5) are read as no form at all.
const AMOUNT_FORMS: [RegExp, (s: string) => string][] = [
  [/^\d+(\.\d+)?$|^\.\d+$/, (s) => s],
  // 1,234.50 and the lakh grouping 1,23,456.50
  [/^[1-9]\d{0,2}(,\d{3})+(\.\d+)?$|^[1-9]\d?(,\d{2})+,\d{3}(\.\d+)?$/, (s) => s.replace(/,/g, "")],
  // 1.234,50 and 1.234.567
  [/^\d{1,3}(\.\d{3})+,\d+$|^\d{1,3}(\.\d{3}){2,}$/, (s) => s.replace(/\./g, "").replace(",", ".")],
  // 1234,50 and 0,500
  [/^\d+,\d+$/, (s) => s.replace(",", ".")],
  // 1 234.50, 1 234,50, 1'234.50
  [/^\d{1,3}([ '’]\d{3})+([.,]\d+)?$/, (s) => s.replace(/[ '’]/g, "").replace(",", ".")],
];

// One mark before three digits: 1.000 is one in a file whose decimal mark is the point and a
// thousand where it is the comma; only the file's other amounts can tell.
const TWO_WAYS = /^[1-9]\d{0,2}[.,]\d{3}$/;

/** The decimal mark of a file's amounts: "." (1,234.50) or "," (1.234,50). */
export type DecimalMark = "." | ",";

// The number part of an amount text and its sign; null for text without digits.
function amountBody(raw: string): { body: string; negative: boolean } | null {
  let t = raw.replace(/[\s\u00a0\u2007\u2009\u202f]+/g, " ").trim();
  if (!/\d/.test(t)) return null;
  let negative = false;
  const mark = /(^|[^A-Za-z])(dr|cr)\.?$/i.exec(t);
  if (mark) {
    negative = mark[2].toLowerCase() === "dr";
    t = t.slice(0, mark.index + mark[1].length).trim();
  }
  const paren = /^\((.*)\)$/.exec(t);
  if (paren) {
    negative = !negative;
    t = paren[1].trim();
  }
  t = t.replace(/^(?:[A-Z]{3}|[$€£])\s*|\s*(?:[A-Z]{3}|[$€£])$/g, "");
  const sign = /^([+\-\u2212])\s*|\s*(-)$/.exec(t);
  if (sign) {
    if (sign[1] !== "+") negative = !negative;
    t = t.slice(0, sign.index) + t.slice(sign.index + sign[0].length);
  }
  t = t.replace(/^(?:[A-Z]{3}|[$€£])\s*/, "");
  return { body: t, negative };
}

/**
 * An amount text's value: signs as -1, 1- or (1), a currency code or sign before or after, a
 * "Dr"/"Cr" mark after (Dr negative), blanks or commas between thousands, and a decimal comma
 * where the form shows it. A text such as 1.000 or 1,000 is read by the file's decimal mark when
 * one is given. Null for text without digits ("-", "n/a"); undefined for digits in no form it can
 * tell (and for 1.000 without a mark), which must not be guessed.
 */
export function readAmountText(raw: string, decimalMark?: DecimalMark): number | null | undefined {
  const parts = amountBody(raw);
  if (parts === null) return null;
  const { body, negative } = parts;
  if (TWO_WAYS.test(body)) {
    if (decimalMark === undefined) return undefined;
    const n = Number(decimalMark === "." ? body.replace(",", "") : body.replace(".", "").replace(",", "."));
    return negative ? -n : n;
  }
  for (const [form, plain] of AMOUNT_FORMS) {
    if (form.test(body)) {
      const n = Number(plain(body));
      if (!Number.isFinite(n)) return undefined;
      return negative ? -n : n;
    }
  }
  return undefined;
}

/** An amount text that reads two ways (1.000, 1,000) unless the file's decimal mark is known. */
export function isTwoWayAmount(raw: string): boolean {
  const parts = amountBody(raw);
  return parts !== null && TWO_WAYS.test(parts.body);
}

/** The decimal mark a readable amount text shows, null when it shows none or reads two ways. */
export function decimalMarkOf(raw: string): DecimalMark | null {
  const parts = amountBody(raw);
  if (parts === null || TWO_WAYS.test(parts.body) || typeof readAmountText(raw) !== "number") return null;
  const { body } = parts;
  const dot = body.lastIndexOf(".");
  const comma = body.lastIndexOf(",");
  if (dot < 0 && comma < 0) return null;
  // One kind of mark: written more than once it groups thousands, once it is the decimal mark.
  if (comma < 0) return body.indexOf(".") !== dot ? "," : ".";
  if (dot < 0) return body.indexOf(",") !== comma ? "." : ",";
  return dot > comma ? "." : ",";
}

/** An amount cell as a number; null for empty, "-" and anything that is not a readable number. */
export function readStatementAmount(v: unknown): number | null {
  if (v === null || v === undefined) return null;
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v !== "string") return null;
  return readAmountText(v) ?? null;
}

export const cellText = (v: unknown): string => {
  if (v === null || v === undefined) return "";
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? "" : v.toISOString();
  return String(v);
};
