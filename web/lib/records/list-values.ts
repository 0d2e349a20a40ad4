// A record's values as the lists show them: amounts in AED with two decimals, dates as dd/MM/yy.
// Every message that names a record's value writes it the same way.
import { DEFAULT_DATE_FORMAT, isoDateToMasked, parseDateFormat } from "@/lib/format";
import { dayOf } from "@/lib/records/row/days";

const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
export const LIST_DATE_FORMAT = parseDateFormat(DEFAULT_DATE_FORMAT);

/** An amount as the list shows it. */
export const listAmount = (n: number): string => AED.format(n);

/** A stored date as the list shows it, empty when none. */
export function listDate(value: unknown): string {
  const day = dayOf(value);
  return day === "" ? "" : isoDateToMasked(day, LIST_DATE_FORMAT);
}

// The record fields the lists show as dates (their date columns) and as amounts.
const DATE_FIELDS = new Set(["date", "pvDate", "chequeDate", "depDate", "realizedDate", "realizationDate"]);
const AMOUNT_FIELDS = new Set(["amount"]);

/** A record field's value as its column shows it; null where the field has no such format or the value does not fit it. */
export function listValue(field: string, value: unknown): string | null {
  if (AMOUNT_FIELDS.has(field)) {
    const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : Number.NaN;
    return Number.isFinite(n) ? listAmount(n) : null;
  }
  if (DATE_FIELDS.has(field)) return listDate(value) || null;
  return null;
}
