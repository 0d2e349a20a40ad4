// The form rules the inline rows share: fields made mandatory per payment type, typed dates,
// and the working year a row's date must lie in.
import type { RecordKind, RequiredFields } from "@/lib/server-api";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";

import { blocksSave, isIsoCalendarDate, type MaskedDateStatus } from "./date-mask";

export interface FieldIssue {
  message: string;
  field: string;
}

export type IssueSink = (issue: FieldIssue) => void;

export type FormValues = Readonly<Record<string, unknown>>;

// Absent, null, false, 0 or blank text: what a mandatory field may not hold.
export function isEmptyFieldValue(value: unknown): boolean {
  if (value === undefined || value === null || value === false) return true;
  if (typeof value === "number") return value === 0 || Number.isNaN(value);
  if (typeof value === "string") return value.trim() === "";
  return false;
}

const REQUIRED_LABELS: Readonly<Record<string, string>> = Object.freeze({
  chequeNo: "Cheque Number",
  chequeDate: "Cheque Date",
});

export function requiredFieldLabel(field: string): string {
  if (Object.prototype.hasOwnProperty.call(REQUIRED_LABELS, field)) return REQUIRED_LABELS[field];
  return field.charAt(0).toUpperCase() + field.slice(1);
}

// The setting is JSON from outside: only string lists under field keys count as rules; anything
// else (null, a list, a flag) requires nothing rather than breaking the row.
export function cleanRequiredFields(map: unknown): RequiredFields {
  if (map === null || typeof map !== "object" || Array.isArray(map)) return {};
  const clean: RequiredFields = {};
  for (const [field, types] of Object.entries(map)) {
    if (Array.isArray(types)) clean[field] = types.filter((t): t is string => typeof t === "string");
  }
  return clean;
}

export interface RequiredFieldsOptions {
  paymentTypeField?: string;
}

export function requiredFieldsCheck(
  values: FormValues,
  sink: IssueSink,
  required: RequiredFields | null | undefined,
  options: RequiredFieldsOptions = {},
): void {
  const paymentType = values[options.paymentTypeField ?? "paymentType"];
  if (isEmptyFieldValue(paymentType)) return;
  for (const [field, types] of Object.entries(cleanRequiredFields(required))) {
    if (!types.includes(String(paymentType))) continue;
    if (isEmptyFieldValue(values[field])) sink({ message: `${requiredFieldLabel(field)} is required`, field });
  }
}

const ISO_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

// A check of one date field: empty passes, else it must be a real "yyyy-MM-dd" day.
export function dateFieldCheck(field: string, format: string = DEFAULT_DATE_FORMAT) {
  return (value: unknown, sink: IssueSink): boolean => {
    if (value === undefined || value === null || value === "") return true;
    const text = String(value);
    if (!ISO_SHAPE.test(text)) {
      sink({ message: `Invalid date format - expected ${format.toUpperCase()}`, field });
      return false;
    }
    if (!isIsoCalendarDate(text)) {
      sink({ message: "Invalid date", field });
      return false;
    }
    return true;
  };
}

// The year is read from the day's own text, so the zone cannot carry 1 January into the year
// before. A value that is no real day is left to the date check.
export function workingYearCheck(field: string, year: number) {
  return (value: unknown, sink: IssueSink): boolean => {
    if (!isIsoCalendarDate(value)) return true;
    if (Number(value.slice(0, 4)) === year) return true;
    sink({ message: `Date must be within the selected year ${year}`, field });
    return false;
  };
}

// The comma-separated days of a deposit's sales cash, each trimmed; empty parts are dropped.
export function salesCashDateParts(value: unknown): string[] {
  if (typeof value !== "string") return [];
  return value.split(",").map((part) => part.trim()).filter((part) => part !== "");
}

interface KindRules {
  dates: readonly string[];
  yearField: string;
  yearFieldRequired: boolean;
  listDates: readonly string[];
  requiredFields: boolean;
}

export const INLINE_ROW_RULES: Readonly<Record<RecordKind, KindRules>> = Object.freeze({
  BANK_PAYMENT: { dates: ["pvDate", "chequeDate", "realizedDate"], yearField: "pvDate", yearFieldRequired: false, listDates: [], requiredFields: true },
  BANK_RECEIPT: { dates: ["chequeDate", "depDate", "realizationDate"], yearField: "depDate", yearFieldRequired: false, listDates: [], requiredFields: true },
  BANK_DEPOSIT: { dates: ["date"], yearField: "date", yearFieldRequired: true, listDates: ["salesCashDate"], requiredFields: false },
});

export interface RowCheckOptions {
  /** The working year the row's date must lie in. */
  year: number;
  /** The page's required-fields map (payments and receipts). */
  requiredFields?: RequiredFields | null;
  /** The display format named in invalid-format messages. */
  format?: string;
  /** What each masked date box of the row holds; a half-typed or impossible day blocks the save. */
  dateStatus?: Readonly<Record<string, MaskedDateStatus | undefined>>;
}

// One "Invalid date" per box that is half typed or names no day: the form's value of such a box
// is its last good day (or empty), which must not be saved as if it were what the user typed.
export function maskedDateIssues(dateStatus: RowCheckOptions["dateStatus"]): FieldIssue[] {
  return Object.entries(dateStatus ?? {})
    .filter(([, status]) => blocksSave(status))
    .map(([field]) => ({ message: "Invalid date", field }));
}

// Every issue of a row's values for its kind, in field order; a field that fails its date
// check is not also judged against the working year.
export function checkInlineRow(kind: RecordKind, values: FormValues, options: RowCheckOptions): FieldIssue[] {
  const rules = INLINE_ROW_RULES[kind];
  const issues: FieldIssue[] = maskedDateIssues(options.dateStatus);
  const blocked = new Set(issues.map((issue) => issue.field));
  const sink: IssueSink = (issue) => {
    if (!blocked.has(issue.field)) issues.push(issue);
  };
  const format = options.format ?? DEFAULT_DATE_FORMAT;
  const dateOk: Record<string, boolean> = {};
  for (const field of rules.dates) dateOk[field] = !blocked.has(field) && dateFieldCheck(field, format)(values[field], sink);
  for (const field of rules.listDates) {
    const check = dateFieldCheck(field, format);
    for (const part of salesCashDateParts(values[field])) check(part, sink);
  }
  const yearValue = values[rules.yearField];
  if (isEmptyFieldValue(yearValue)) {
    if (rules.yearFieldRequired) sink({ message: `${requiredFieldLabel(rules.yearField)} is required`, field: rules.yearField });
  } else if (dateOk[rules.yearField]) {
    workingYearCheck(rules.yearField, options.year)(yearValue, sink);
  }
  if (rules.requiredFields) requiredFieldsCheck(values, sink, options.requiredFields);
  return issues;
}
