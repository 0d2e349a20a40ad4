"use client";
// The bank payment as the inline row sees it: its form values, checks, cells and requests.
import type { RecordRowKind, RowCellApi, RowValues } from "@/components/record-row";
import { chequeRowParts } from "@/components/record-row/cheque-kind";
import { LedgerCell, MemoryCell, RowNarration, textOf as text } from "@/components/record-row/kind-cells";
import { buildPaymentNarration } from "@/lib/narrations";
import { digitsOnly, padChequeNo, typedChequeNo } from "@/lib/records/inline";
import { dayOf, dayToIsoDateTime } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { BankPayment } from "@/lib/server-api";
import { isFlagSet } from "@/lib/tally";

export const PAYMENTS_TABLE_ID = "bank-payments";
export const RECONCILE_NEEDS_REALIZED = "Cannot check Bank Reconciled if Realized Date is empty";

const DATE_FIELDS = ["pvDate", "chequeDate", "realizedDate"] as const;
const FLAGS = ["pdcEntry", "bankEntry", "bankReconciled"] as const;

export function paymentValues(record?: Record<string, unknown>): RowValues {
  const r = (record ?? {}) as BankPayment & Record<string, unknown>;
  const values: RowValues = {
    slNo: text(r.slNo),
    paymentType: text(r.paymentType) || "CHEQUE",
    pvNo: text(r.pvNo),
    pvDate: dayOf(r.pvDate),
    chequeNo: r.chequeNo ? padChequeNo(r.chequeNo) : "",
    chequeDate: dayOf(r.chequeDate),
    ref: text(r.ref),
    favoredTo: text(r.favoredTo),
    description: text(r.description),
    amount: typeof r.amount === "number" && Number.isFinite(r.amount) ? r.amount : 0,
    realizedDate: dayOf(r.realizedDate),
    status: text(r.status) || "PENDING",
    narration: text(r.narration),
    pdcEntry: isFlagSet(r.pdcEntry),
    bankEntry: isFlagSet(r.bankEntry),
    bankReconciled: isFlagSet(r.bankReconciled),
    documents: Array.isArray(r.documents) ? r.documents : [],
  };
  // A reconciled payment is complete.
  return values.bankReconciled ? { ...values, status: "COMPLETED" } : values;
}

export function paymentNarration(v: RowValues): string {
  return buildPaymentNarration({
    paymentType: text(v.paymentType),
    pvNo: text(v.pvNo),
    pvDate: text(v.pvDate),
    chequeNo: text(v.chequeNo),
    chequeDate: text(v.chequeDate),
    favoredTo: text(v.favoredTo),
    description: text(v.description),
    amount: v.amount as number,
    pdcEntry: v.pdcEntry === true,
    realizedDate: text(v.realizedDate),
    bankEntry: v.bankEntry === true,
    bankReconciled: v.bankReconciled === true,
  });
}

// The whole record of a save (the row adds the narration); empty dates are left out.
export function paymentRequest(v: RowValues, { year }: { year: number }): Record<string, unknown> {
  const request: Record<string, unknown> = {
    slNo: text(v.slNo),
    paymentType: text(v.paymentType),
    pvNo: text(v.pvNo),
    chequeNo: padChequeNo(v.chequeNo),
    ref: text(v.ref),
    favoredTo: text(v.favoredTo),
    description: text(v.description),
    amount: typeof v.amount === "number" ? v.amount : 0,
    status: text(v.status),
    year,
    documents: Array.isArray(v.documents) ? v.documents : [],
  };
  for (const f of FLAGS) request[f] = v[f] === true ? "Yes" : "";
  for (const f of DATE_FIELDS) {
    const iso = dayToIsoDateTime(v[f]);
    if (iso !== null) request[f] = iso;
  }
  return request;
}

function renderCell(columnId: string, _setting: unknown, api: RowCellApi) {
  if (columnId === "favoredTo") return <LedgerCell api={api} field="favoredTo" filter="payment" />;
  if (columnId === "description")
    return <MemoryCell api={api} tableId={PAYMENTS_TABLE_ID} field="description" placeholder="Description..." linkedColumnId="favoredTo" />;
  if (columnId === "narration") return <RowNarration api={api} />;
  return undefined;
}

export const PAYMENT_ROW_KIND: RecordRowKind = {
  kind: "BANK_PAYMENT",
  entityName: "BankPayment",
  tableId: PAYMENTS_TABLE_ID,
  noun: "bank payment",
  ...chequeRowParts("BANK_PAYMENT"),
  dateFields: DATE_FIELDS,
  delayedFields: ["favoredTo", "description"],
  selects: [
    { field: "paymentType", options: ["CHEQUE", "TT", "CASH"] },
    { field: "status", options: ["PENDING", "COMPLETED", "CANCELLED"] },
  ],
  flags: FLAGS,
  unique: [
    { field: "chequeNo", message: "Cheque no. already exists" },
    { field: "pvNo", message: "PV no. already exists" },
  ],
  valuesOf: paymentValues,
  typed: (field, typed) => (field === "chequeNo" ? typedChequeNo(typed) : field === "pvNo" ? digitsOnly(typed) : typed),
  // Checking a flag completes the payment; a reconciled one stays complete.
  derive: (v, field) =>
    (FLAGS.includes(field as (typeof FLAGS)[number]) && v[field] === true) || v.bankReconciled === true ? { ...v, status: "COMPLETED" } : v,
  flagRefusal: (v, field, checked) => (field === "bankReconciled" && checked && text(v.realizedDate) === "" ? RECONCILE_NEEDS_REALIZED : null),
  buildNarration: paymentNarration,
  toRequest: paymentRequest,
  create: (request, options) => ServerApi.createBankPayment(request, options) as Promise<never>,
  update: (id, changes) => ServerApi.updateBankPayment(id, changes) as Promise<never>,
  fieldMemory: { columnId: "description", linkedColumnId: "favoredTo" },
  renderCell,
  cellReads: { description: ["favoredTo"] },
};
