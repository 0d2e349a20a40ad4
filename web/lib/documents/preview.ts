// The page settings' illustration of a naming format, drawn from the table's first record.
import { format } from "date-fns";

import { DATE_FORMATS, DEFAULT_DATE_FORMAT } from "@/lib/format";
import { firstPresent, readRecordDate } from "./record-date";

const PREVIEW_FIELDS = new Set(["id", "pvNo", "chequeNo", "refNo", "depNo", "amount"]);
const KNOWN_FORMATS: ReadonlySet<string> = new Set(Object.values(DATE_FORMATS));

export function previewNamingFormat(
  namingFormat: string | null | undefined,
  records: ReadonlyArray<Record<string, unknown>> | null | undefined,
  dateFormat: string = DEFAULT_DATE_FORMAT,
  now: Date = new Date(),
): string {
  if (!namingFormat) return "No format set";
  if (!records || records.length === 0) return "No data available";
  const sample = records[0] ?? {};
  // A pattern that is not one of ours could hold letters that date-fns refuses.
  const pattern = KNOWN_FORMATS.has(dateFormat) ? dateFormat : DEFAULT_DATE_FORMAT;
  const raw = firstPresent(sample, ["pvDate", "chequeDate", "depDate", "date"]);
  const date = raw === undefined ? now : readRecordDate(raw);
  const withTime = namingFormat.includes("{date:datetime}");
  let dateText: string;
  let dateTimeText: string;
  if (date) {
    dateTimeText = format(date, `${pattern} HH:mm`);
    dateText = withTime ? dateTimeText : format(date, pattern);
  } else {
    dateText = dateTimeText = format(now, "yyyy-MM-dd");
  }
  const result = namingFormat.replace(/\{([^{}]*)\}/g, (whole, key: string) => {
    if (key === "date") return dateText;
    if (key === "date:datetime") return dateTimeText;
    if (!PREVIEW_FIELDS.has(key)) return whole;
    const value = sample[key];
    if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
    return typeof value === "string" ? value : "";
  });
  return result.includes(".") || result.includes("{") ? result : `${result}.pdf`;
}
