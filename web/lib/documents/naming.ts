// The file name under which a new page of a document is uploaded.
import { format } from "date-fns";

import { documentTypeLabel } from "@/lib/records/kinds";
import { firstPresent, readRecordDate } from "./record-date";

export interface AttachmentNameInput {
  documentType: string;
  namingFormat?: string | null;
  recordId?: string | number | null;
  recordData?: Record<string, unknown> | null;
  originalName: string;
  // 1-based position among the pages of its document type, and their number.
  pageIndex?: number;
  pageTotal?: number;
  // The current moment, for records without a date and for the time of {date:datetime}.
  now?: Date;
}

export class AttachmentNameError extends Error {}

const RECORD_DATE_FIELDS = ["date", "pvDate", "depDate"];
const PLACEHOLDER = /\{([^{}]*)\}/g;

// Text of a field for a name: trimmed text or a number; anything else is no value.
function textOf(value: unknown): string {
  if (typeof value === "string") return value.trim();
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

export function cleanFileName(name: string): string {
  return name.replace(/[\\/:*?"<>|]/g, "_").replace(/\s+/g, " ").trim();
}

// The extension of a picked file: 1 to 8 ASCII letters and digits after the last ".".
export function pickedExtension(originalName: string): string | undefined {
  const name = originalName.split("?")[0].split("#")[0];
  const dot = name.lastIndexOf(".");
  if (dot === -1) return undefined;
  const ext = name.slice(dot + 1);
  return /^[A-Za-z0-9]{1,8}$/.test(ext) ? ext : undefined;
}

function recordDate(data: Record<string, unknown>, now: Date): Date {
  const value = firstPresent(data, RECORD_DATE_FIELDS);
  if (value === undefined) return now;
  const date = readRecordDate(value);
  if (!date) throw new AttachmentNameError(`Record date "${String(value)}" is not a date`);
  return date;
}

// Placeholders are expanded in one pass, so a value that itself contains "{...}" is inserted
// as it is and never expanded again. Unknown placeholders stay as typed.
function expandFormat(namingFormat: string, input: AttachmentNameInput, data: Record<string, unknown>, now: Date): string {
  let date: Date | undefined;
  const day = () => (date ??= recordDate(data, now));
  return namingFormat.replace(PLACEHOLDER, (whole, key: string) => {
    if (key === "id") return input.recordId == null ? "" : String(input.recordId);
    if (key === "date") return format(day(), "yyyy-MM-dd");
    if (key === "date:datetime") return `${format(day(), "yyyy-MM-dd")} ${format(now, "HH-mm")}`;
    if (!Object.prototype.hasOwnProperty.call(data, key)) return whole;
    const value = data[key];
    if (typeof value === "string") return value;
    if (typeof value === "number") return String(value);
    return whole;
  });
}

function defaultBaseName(input: AttachmentNameInput, data: Record<string, unknown>): string {
  const recordId = textOf(input.recordId);
  const pvNo = textOf(data.pvNo);
  const chequeNo = textOf(data.chequeNo);
  switch (input.documentType) {
    case "PAYMENT_VOUCHER":
      return pvNo ? `PV-${pvNo}` : chequeNo ? `PV-CHQ-${chequeNo}` : recordId ? `PV-${recordId}` : "PV";
    case "CHEQUE_COPY":
      return chequeNo ? `CHQ-${chequeNo}` : pvNo ? `CHQ-PV-${pvNo}` : recordId ? `CHQ-${recordId}` : "CHQ";
    default: {
      const ref = ["ref", "pvNo", "refNo", "depNo"].map((k) => textOf(data[k])).find((t) => t !== "") ?? recordId;
      const description = textOf(data.description);
      const label = documentTypeLabel(input.documentType);
      const head = [ref, description].filter((t) => t !== "").join("-");
      return head ? `${head} ${label}` : label;
    }
  }
}

function withPageSuffix(name: string, pageIndex?: number, pageTotal?: number): string {
  if (!(pageIndex !== undefined && pageIndex >= 1 && pageTotal !== undefined && pageTotal >= 2)) return name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)}-p${pageIndex}${name.slice(dot)}` : `${name}-p${pageIndex}`;
}

// Throws AttachmentNameError when the record's date is present but not a date, so that nothing
// is uploaded under a half-built name.
export function buildAttachmentFileName(input: AttachmentNameInput): string {
  const data = input.recordData ?? {};
  const now = input.now ?? new Date();
  const raw = input.namingFormat ? expandFormat(input.namingFormat, input, data, now) : defaultBaseName(input, data);
  let name = cleanFileName(raw);
  // A name that cleans to nothing would leave only an extension; keep the picked name instead.
  if (name === "") return input.originalName;
  const ext = pickedExtension(input.originalName);
  if (ext && !name.toLowerCase().endsWith(`.${ext.toLowerCase()}`)) name = `${name}.${ext}`;
  return withPageSuffix(name, input.pageIndex, input.pageTotal);
}
