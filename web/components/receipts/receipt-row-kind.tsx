"use client";
// The bank receipt as the inline row sees it: its form values, checks, cells and requests. The
// Tally flags are never edited or sent by the row; they change in the table's own cells.
import type { RecordRowKind, RowCellApi, RowValues } from "@/components/record-row";
import { chequeRowParts } from "@/components/record-row/cheque-kind";
import { LedgerCell, MemoryCell, RowNarration, textOf as text } from "@/components/record-row/kind-cells";
import { buildReceiptNarration } from "@/lib/narrations";
import { padChequeNo, typedChequeNo } from "@/lib/records/inline";
import { dayOf, dayToIsoDateTime } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { BankReceipt } from "@/lib/server-api";

export const RECEIPTS_TABLE_ID = "bank-receipts";

const DATE_FIELDS = ["chequeDate", "depDate", "realizationDate"] as const;
const TEXT_FIELDS = ["slNo", "paymentType", "bank", "favouredTo", "ref", "party", "billNo", "status", "remarks"] as const;

// "0123" is bill 123: zeros in front of a number carry nothing. A lone "0" stays.
export function typedBillNo(typed: string): string {
  return /^0\d*$/.test(typed) && typed.length > 1 ? typed.replace(/^0+/, "") : typed;
}

// "05" is 5; "0.5" keeps its zero.
export function typedAmountText(typed: string): string {
  return typed.length > 1 && typed.startsWith("0") && !typed.startsWith("0.") ? typed.replace(/^0+/, "") || "0" : typed;
}

export function receiptValues(record?: Record<string, unknown>): RowValues {
  const r = (record ?? {}) as BankReceipt & Record<string, unknown>;
  return {
    slNo: text(r.slNo),
    paymentType: text(r.paymentType) || "CHEQUE",
    chequeNo: r.chequeNo ? padChequeNo(r.chequeNo) : "",
    bank: text(r.bank),
    chequeDate: dayOf(r.chequeDate),
    favouredTo: text(r.favouredTo),
    ref: text(r.ref),
    party: text(r.party),
    amount: typeof r.amount === "number" && Number.isFinite(r.amount) ? r.amount : 0,
    depDate: dayOf(r.depDate),
    realizationDate: dayOf(r.realizationDate),
    billNo: text(r.billNo),
    status: text(r.status),
    remarks: text(r.remarks),
    narration: text(r.narration),
    documents: Array.isArray(r.documents) ? r.documents : [],
  };
}

export function receiptNarration(v: RowValues): string {
  return buildReceiptNarration({
    paymentType: text(v.paymentType),
    chequeNo: text(v.chequeNo),
    chequeDate: text(v.chequeDate),
    party: text(v.party),
    amount: v.amount as number,
    depDate: text(v.depDate),
    realizationDate: text(v.realizationDate),
    ref: text(v.ref),
  });
}

// The whole record of a save (the row adds the narration); empty dates are left out and the
// Tally flags are never part of it.
export function receiptRequest(v: RowValues, { year }: { year: number }): Record<string, unknown> {
  const request: Record<string, unknown> = {};
  for (const f of TEXT_FIELDS) request[f] = text(v[f]);
  request.chequeNo = padChequeNo(v.chequeNo);
  request.amount = typeof v.amount === "number" ? v.amount : 0;
  request.year = year;
  request.documents = Array.isArray(v.documents) ? v.documents : [];
  for (const f of DATE_FIELDS) {
    const iso = dayToIsoDateTime(v[f]);
    if (iso !== null) request[f] = iso;
  }
  return request;
}

function renderCell(columnId: string, setting: { type?: string }, api: RowCellApi) {
  // The flags belong to Tally posting: the row shows nothing for them.
  if (columnId === "bankEntry" || columnId === "bankReconciled" || setting.type === "checkbox") return null;
  if (columnId === "favouredTo") return <LedgerCell api={api} field="favouredTo" filter="receipt" />;
  if (columnId === "party") return <MemoryCell api={api} tableId={RECEIPTS_TABLE_ID} field="party" placeholder="Select..." linkedColumnId="favouredTo" />;
  if (columnId === "remarks") return <MemoryCell api={api} tableId={RECEIPTS_TABLE_ID} field="remarks" placeholder="Remarks..." />;
  if (columnId === "narration") return <RowNarration api={api} />;
  return undefined;
}

export const RECEIPT_ROW_KIND: RecordRowKind = {
  kind: "BANK_RECEIPT",
  entityName: "BankReceipt",
  tableId: RECEIPTS_TABLE_ID,
  noun: "bank receipt",
  ...chequeRowParts("BANK_RECEIPT"),
  dateFields: DATE_FIELDS,
  delayedFields: ["favouredTo"],
  selects: [{ field: "paymentType", options: ["CHEQUE", "TT", "CASH"] }],
  flags: [],
  unique: [{ field: "chequeNo", message: "Cheque no. already exists" }],
  serialIsChange: true,
  valuesOf: receiptValues,
  typed: (field, typed) =>
    field === "chequeNo" ? typedChequeNo(typed) : field === "billNo" ? typedBillNo(typed) : field === "amount" ? typedAmountText(typed) : typed,
  buildNarration: receiptNarration,
  toRequest: receiptRequest,
  create: (request, options) => ServerApi.createBankReceipt(request, options) as Promise<never>,
  update: (id, changes) => ServerApi.updateBankReceipt(id, changes) as Promise<never>,
  fieldMemory: { columnId: "party", linkedColumnId: "favouredTo" },
  renderCell,
  cellReads: { party: ["favouredTo"] },
};
