// The data columns of each compliance table and how their cells read and sort.
import { format } from "date-fns";

import type { DashRecord } from "@/lib/dashboard/figures";
import { readRecordDate } from "@/lib/documents";
import { DEFAULT_DATE_FORMAT, formatCurrency } from "@/lib/format";

export type ColumnSet = "payments" | "receipts" | "deposits";
export type ColumnKind = "text" | "number" | "date";

export interface DataColumn {
  id: string;
  header: string;
  kind: ColumnKind;
}

export const COLUMN_SETS: Readonly<Record<ColumnSet, readonly DataColumn[]>> = {
  payments: [
    { id: "pvNo", header: "PV No", kind: "text" },
    { id: "chequeNo", header: "Chq No", kind: "text" },
    { id: "favoredTo", header: "Favoured To", kind: "text" },
    { id: "amount", header: "Amount", kind: "number" },
  ],
  receipts: [
    { id: "chequeNo", header: "Chq No", kind: "text" },
    { id: "favouredTo", header: "Favoured To", kind: "text" },
    { id: "amount", header: "Amount", kind: "number" },
  ],
  deposits: [
    { id: "slNo", header: "Sl No", kind: "text" },
    { id: "date", header: "Date", kind: "date" },
    { id: "amount", header: "Amount", kind: "number" },
  ],
};

const amount = (v: unknown) => {
  const n = Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
};

export function cellText(col: DataColumn, r: DashRecord): string {
  const v = r[col.id];
  if (col.kind === "number") return formatCurrency(amount(v));
  if (col.kind === "date") {
    const d = readRecordDate(v);
    return d ? format(d, DEFAULT_DATE_FORMAT) : "";
  }
  return v === undefined || v === null ? "" : String(v);
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function compareBy(col: DataColumn, a: DashRecord, b: DashRecord): number {
  if (col.kind === "number") return amount(a[col.id]) - amount(b[col.id]);
  if (col.kind === "date") return (readRecordDate(a[col.id])?.getTime() ?? -Infinity) - (readRecordDate(b[col.id])?.getTime() ?? -Infinity);
  return collator.compare(cellText(col, a), cellText(col, b));
}
