// A record as the lists keep it: the amount a number (null when absent or 0), the dates and time
// stamps ISO date-time text (null when absent or unreadable).
import { dayToIsoDateTime } from "./changes";

function isoDateTime(value: unknown): string | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const text = value.trim();
  // A bare calendar day is that day's midnight; no zone may move it.
  const day = dayToIsoDateTime(text);
  if (day !== null) return day;
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? null : at.toISOString();
}

export function normaliseListedRecord<T extends Record<string, unknown>>(record: T, dateFields: readonly string[]): T {
  const out: Record<string, unknown> = { ...record };
  const n = typeof record.amount === "number" ? record.amount : typeof record.amount === "string" && record.amount.trim() !== "" ? Number(record.amount) : NaN;
  out.amount = Number.isFinite(n) && n !== 0 ? n : null;
  for (const f of dateFields) out[f] = isoDateTime(record[f]);
  for (const f of ["createdAt", "updatedAt"]) if (f in record) out[f] = isoDateTime(record[f]) ?? record[f];
  return out as T;
}
