// The label/value rows of the record detail: known keys in a fixed order, then the rest in the
// object's own order; bookkeeping keys and empty values are left out.
import { formatCurrency } from "@/lib/format";

import { formatDisplayDate } from "./dates";

export interface FieldRow {
  key: string;
  label: string;
  value: string;
}

export const STATEMENT_ORDER = ["valueDate", "description", "chequeNo", "txnType", "debit", "credit", "balance"] as const;
export const RECORD_ORDER = [
  "paymentType", "pvNo", "depNo", "slNo", "chequeNo", "chequeDate", "favoredTo", "favouredTo", "party", "amount",
  "date", "pvDate", "depDate", "realizationDate", "realizedDate", "bank", "description", "ref", "bankRef", "billNo",
  "salesCashDate", "narration", "remarks",
] as const;

const HIDDEN = new Set(["id", "year", "documents", "createdBy", "updatedBy", "createdAt", "updatedAt", "status", "bankReconciled", "bankEntry", "pdcEntry"]);
const MONEY = new Set(["amount", "debit", "credit", "balance"]);
const LABELS: Record<string, string> = {
  slNo: "SL No", paymentType: "Type", type: "Type", favoredTo: "Party", favouredTo: "Party", party: "Party",
  description: "Description", amount: "Amount", chequeNo: "Cheque No", chequeDate: "Cheque Date", ref: "Ref",
  bankRef: "Bank Ref", bank: "Bank", pvNo: "PV No", pvDate: "PV Date", depDate: "Deposit Date", date: "Date",
  billNo: "Bill No", salesCashDate: "Sales Cash Date", realizationDate: "Realized Date", realizedDate: "Realized Date",
  narration: "Narration", remarks: "Remarks", valueDate: "Value Date", txnType: "Side", debit: "Debit",
  credit: "Credit", balance: "Balance", depNo: "Deposit No",
};
const DATE_START = /^\d{4}-\d{2}-\d{2}/;

/** "importBatchId" → "Import Batch Id" for keys without a label of their own. */
export function detailLabel(key: string): string {
  if (LABELS[key]) return LABELS[key];
  const spaced = key.replace(/([a-z0-9])([A-Z])/g, "$1 $2");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function detailValue(key: string, value: unknown): string {
  if (MONEY.has(key)) {
    const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
    return Number.isFinite(n) ? formatCurrency(n) : String(value);
  }
  if (typeof value === "number") return Number.isInteger(value) ? String(value) : value.toFixed(2);
  if (typeof value === "string" && DATE_START.test(value)) {
    const shown = formatDisplayDate(value);
    if (shown) return shown;
  }
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

/** One row per shown key: the given order first, then the object's other keys. */
export function fieldRows(obj: Record<string, unknown> | null | undefined, order: readonly string[]): FieldRow[] {
  if (!obj) return [];
  const keys = [...new Set([...order.filter((k) => k in obj), ...Object.keys(obj)])];
  return keys
    .filter((k) => !HIDDEN.has(k) && obj[k] !== null && obj[k] !== undefined && obj[k] !== "")
    .map((k) => ({ key: k, label: detailLabel(k), value: detailValue(k, obj[k]) }));
}

const TITLE_KEYS = ["pvNo", "depNo", "slNo", "chequeNo", "description"];

/** The dialog's title: the given one, else the record's first non-empty number or text. */
export function recordTitle(record: Record<string, unknown> | null | undefined, title?: string): string {
  if (title) return title;
  if (!record) return "Entry";
  for (const k of TITLE_KEYS) {
    const v = record[k];
    if (v !== null && v !== undefined && String(v).trim() !== "") return String(v);
  }
  return "Entry";
}
