"use client";
// The bank receipt as the inline row sees it: its form values, checks, cells and requests. The
// Tally flags are never edited or sent by the row; they change in the table's own cells.
import type { RecordRowKind, RowCellApi, RowValues } from "@/components/record-row";
import { FieldMemoryInput } from "@/components/record-table/inputs";
import { LedgerPicker } from "@/components/tally/ledger-picker";
import { buildReceiptNarration } from "@/lib/narrations";
import { checkInlineRow, cleanRequiredFields, padChequeNo, typedChequeNo } from "@/lib/records/inline";
import { dayOf, dayToIsoDateTime } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { BankReceipt, RequiredFields } from "@/lib/server-api";

export const RECEIPTS_TABLE_ID = "bank-receipts";

const DATE_FIELDS = ["chequeDate", "depDate", "realizationDate"] as const;
const TEXT_FIELDS = ["slNo", "paymentType", "bank", "favouredTo", "ref", "party", "billNo", "status", "remarks"] as const;

const text = (v: unknown) => (v === null || v === undefined ? "" : String(v));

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

function requiredNow(v: RowValues, required?: RequiredFields): string[] {
  const type = text(v.paymentType);
  return Object.entries(cleanRequiredFields(required))
    .filter(([, types]) => types.includes(type))
    .map(([field]) => field);
}

function memoryInput(api: RowCellApi, field: "party" | "remarks", placeholder: string) {
  const blank = !api.isNew && text(api.values[field]).trim() === "";
  return (
    <span data-own-keys className="block" data-field={field} title={blank ? "Field is empty" : undefined}>
      <FieldMemoryInput
        tableId={RECEIPTS_TABLE_ID}
        columnId={field}
        variant="popover"
        placeholder={placeholder}
        value={text(api.values[field])}
        {...(field === "party" ? { linkedColumnId: "favouredTo", linkedValue: text(api.values.favouredTo) } : {})}
        error={Boolean(api.errorOf(field)) || blank}
        onChange={(v) => api.setField(field, v)}
        onBlur={() => api.leave(field, null)}
        onEnter={() => api.save(true)}
        onEscape={api.cancel}
        className="h-7 text-xs"
      />
    </span>
  );
}

function renderCell(columnId: string, setting: { type?: string }, api: RowCellApi) {
  // The flags belong to Tally posting: the row shows nothing for them.
  if (columnId === "bankEntry" || columnId === "bankReconciled" || setting.type === "checkbox") return null;
  if (columnId === "favouredTo") {
    const blank = !api.isNew && text(api.values.favouredTo).trim() === "";
    return (
      <span data-own-keys className="block" title={blank ? "Field is empty" : undefined}>
        <LedgerPicker
          filter="receipt"
          placeholder="Select..."
          value={text(api.values.favouredTo)}
          error={Boolean(api.errorOf("favouredTo")) || blank}
          onChange={(v) => api.setField("favouredTo", v)}
          onBlur={() => api.leave("favouredTo", null)}
          onEnter={() => api.save(true)}
          onEscape={api.cancel}
          className="h-7 text-xs"
        />
      </span>
    );
  }
  if (columnId === "party") return memoryInput(api, "party", "Select...");
  if (columnId === "remarks") return memoryInput(api, "remarks", "Remarks...");
  if (columnId === "narration") {
    const n = text(api.values.narration);
    return (
      <span className="text-muted-foreground block truncate px-1 text-xs" data-field="narration" title={n}>
        {n || "Auto-generated on save"}
      </span>
    );
  }
  return undefined;
}

export const RECEIPT_ROW_KIND: RecordRowKind = {
  kind: "BANK_RECEIPT",
  entityName: "BankReceipt",
  tableId: RECEIPTS_TABLE_ID,
  noun: "bank receipt",
  typeField: "paymentType",
  skipFirstFocus: ["paymentType"],
  dateFields: DATE_FIELDS,
  delayedFields: ["favouredTo"],
  selects: [{ field: "paymentType", options: ["CHEQUE", "TT", "CASH"] }],
  flags: [],
  unique: [{ field: "chequeNo", message: "Cheque no. already exists" }],
  hintExceptions: ["ref"],
  serialIsChange: true,
  valuesOf: receiptValues,
  typed: (field, typed) =>
    field === "chequeNo" ? typedChequeNo(typed) : field === "billNo" ? typedBillNo(typed) : field === "amount" ? typedAmountText(typed) : typed,
  left: (field, value) => (field === "chequeNo" ? padChequeNo(value) : value),
  check: (v, ctx) => checkInlineRow("BANK_RECEIPT", v, { year: ctx.year, requiredFields: ctx.requiredFields, dateStatus: ctx.dateStatus, format: ctx.format }),
  requiredNow,
  buildNarration: receiptNarration,
  toRequest: receiptRequest,
  create: (request) => ServerApi.createBankReceipt(request) as Promise<never>,
  update: (id, changes) => ServerApi.updateBankReceipt(id, changes) as Promise<never>,
  checkUnique: (field, value, year, excludeId) => ServerApi.checkFieldUniqueness("BANK_RECEIPT", field, value, year, excludeId),
  fieldMemory: { columnId: "party", linkedColumnId: "favouredTo" },
  renderCell,
};
