// Whether a DATA_CHANGED names one record, and how: an open voucher preview follows its record.
import { entityNameOf } from "@/lib/records/kinds";

export type RecordChange = "changed" | "deleted" | null;

const same = (a: unknown, b: unknown) => (typeof a === "string" || typeof a === "number") && String(a) === String(b);

/** The change `detail` tells of the record `kind`/`id` (the type may be its entity name or its kind). */
export function recordChangeOf(detail: unknown, kind: string, id: unknown): RecordChange {
  if (!detail || typeof detail !== "object") return null;
  const d = detail as { type?: unknown; action?: unknown; id?: unknown; ids?: unknown; data?: { id?: unknown } | null };
  if (d.type !== kind && d.type !== entityNameOf(kind)) return null;
  if (d.action === "batch_delete") return Array.isArray(d.ids) && d.ids.some((x) => same(x, id)) ? "deleted" : null;
  const named = d.id ?? (d.data && typeof d.data === "object" ? d.data.id : undefined);
  if (!same(named, id)) return null;
  return d.action === "delete" ? "deleted" : "changed";
}
