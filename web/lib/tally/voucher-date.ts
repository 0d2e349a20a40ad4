// Voucher dates as the preview dialog edits them: eight digits, year first.
import { isValidDateParts } from "@/lib/format";

const EIGHT_DIGITS = /^\d{8}$/;
const DAY_MONTH_YEAR = /^(\d{1,2})\/(\d{1,2})\/(\d{2}|\d{4})$/;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// The preview's date made "YYYYMMDD" for editing. Day and month may come without their leading
// zero ("5/1/24"); they are padded so the date still turns around. Anything else stays as it is.
export function editableVoucherDate(previewDate: string | null | undefined): string {
  const text = (previewDate ?? "").trim();
  if (EIGHT_DIGITS.test(text)) return text;
  const m = DAY_MONTH_YEAR.exec(text);
  if (!m) return previewDate ?? "";
  const [, day, month, year] = m;
  const fullYear = year.length === 2 ? `20${year}` : year;
  return `${fullYear}${month.padStart(2, "0")}${day.padStart(2, "0")}`;
}

// A typed voucher date as "YYYYMMDD", or null when it is no real date from 1900 on. Eight digits
// or "yyyy-mm-dd" are taken.
export function readVoucherDate(typed: string): string | null {
  const text = typed.trim();
  let year: string;
  let month: string;
  let day: string;
  if (EIGHT_DIGITS.test(text)) {
    [year, month, day] = [text.slice(0, 4), text.slice(4, 6), text.slice(6, 8)];
  } else {
    const m = ISO_DAY.exec(text);
    if (!m) return null;
    [, year, month, day] = m;
  }
  if (Number(year) < 1900 || !isValidDateParts(day, month, year)) return null;
  return `${year}${month}${day}`;
}
