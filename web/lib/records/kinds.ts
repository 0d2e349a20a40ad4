// The three kinds of bank record and what is fixed about each: table, server names, route,
// document types, payment types and the fields an administrator may make mandatory.
import type { PaymentType, RecordKind } from "@/lib/server-api";

import { deepFreeze } from "./freeze";

export type { PaymentType, RecordKind };

export interface RecordKindInfo {
  kind: RecordKind;
  tableId: string;
  entityName: string;
  tableName: string;
  route: string;
}

export const RECORD_KINDS: readonly RecordKindInfo[] = deepFreeze([
  { kind: "BANK_PAYMENT", tableId: "bank-payments", entityName: "BankPayment", tableName: "Bank Payments", route: "/bank-payments" },
  { kind: "BANK_RECEIPT", tableId: "bank-receipts", entityName: "BankReceipt", tableName: "Bank Receipts", route: "/bank-receipts" },
  { kind: "BANK_DEPOSIT", tableId: "bank-daily-deposits", entityName: "BankDailyDeposit", tableName: "Bank Daily Deposits", route: "/bank-daily-deposits" },
]);

// Lookups go through own-property checks so that "constructor" and the like find nothing.
const own = <V>(table: Readonly<Record<string, V>>, key: unknown): V | undefined =>
  typeof key === "string" && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

export const TABLE_KIND: Readonly<Record<string, RecordKind>> = Object.freeze(
  Object.fromEntries(RECORD_KINDS.map((k) => [k.tableId, k.kind])),
);
export const ENTITY_NAMES: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(RECORD_KINDS.map((k) => [k.kind, k.entityName])),
);
export const KIND_TABLE_IDS: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(RECORD_KINDS.map((k) => [k.kind, k.tableId])),
);

export function isRecordKind(value: unknown): value is RecordKind {
  return own(ENTITY_NAMES, value) !== undefined;
}

export function recordKindInfo(kind: unknown): RecordKindInfo | undefined {
  return RECORD_KINDS.find((k) => k.kind === kind);
}

// The page settings need a kind for every table; an unknown or missing table counts as payments.
export function kindOfTable(tableId: unknown): RecordKind {
  return own(TABLE_KIND, tableId) ?? "BANK_PAYMENT";
}

export function entityNameOf(kind: unknown): string | undefined {
  return own(ENTITY_NAMES, kind);
}

export function tableIdOf(kind: unknown): string | undefined {
  return own(KIND_TABLE_IDS, kind);
}

// In display order, which is also the sort order of a record's attachments. The blanks in
// "DEPOSIT SLIP", "BANK CHEQUE SLIP" and "CASH COUNT SLIP" are part of the stored values.
export const DOCUMENT_TYPES_BY_KIND: Readonly<Record<string, readonly string[]>> = deepFreeze({
  BANK_PAYMENT: ["CHEQUE_COPY", "PAYMENT_VOUCHER", "INVOICE", "OTHERS"],
  BANK_RECEIPT: ["TT_COPY", "CHEQUE_COPY", "BILL_COPY", "DEPOSIT SLIP", "BANK CHEQUE SLIP", "OTHERS"],
  BANK_DEPOSIT: ["DEPOSIT_SLIP", "CASH COUNT SLIP"],
  USER: [],
  USER_PERMISSION: [],
  PAGE_CONFIG: [],
  DOCUMENT_CONFIG: [],
});

export function documentTypesOf(kind: unknown): readonly string[] | undefined {
  return own(DOCUMENT_TYPES_BY_KIND, kind);
}

export function documentTypeLabel(type: string): string {
  return type.replace(/_/g, " ");
}

export const FIELD_LABELS: Readonly<Record<string, string>> = deepFreeze({
  chequeNo: "Cheque No",
  chequeDate: "Cheque Date",
  pvNo: "PV No",
  pvDate: "PV Date",
  favoredTo: "Favored To",
  description: "Description",
  amount: "Amount",
  realizedDate: "Realized Date",
  party: "Party",
  ref: "Reference",
  depDate: "Deposit Date",
  realizationDate: "Realization Date",
  date: "Date",
  salesCashDate: "Sales Cash Date",
  type: "Type",
  id: "ID",
  depNo: "Deposit No",
});

export function fieldLabel(key: string): string {
  return own(FIELD_LABELS, key) ?? key;
}

export interface NamingFormatField {
  key: string;
  label: string;
}

export const NAMING_FORMAT_FIELDS: Readonly<Record<string, readonly NamingFormatField[]>> = deepFreeze({
  BANK_PAYMENT: [
    { key: "id", label: "ID" },
    { key: "date", label: "Date" },
    { key: "pvNo", label: "PV No" },
    { key: "chequeNo", label: "Cheque No" },
    { key: "amount", label: "Amount" },
  ],
  BANK_RECEIPT: [
    { key: "id", label: "ID" },
    { key: "date", label: "Date" },
    { key: "chequeNo", label: "Cheque No" },
    { key: "amount", label: "Amount" },
  ],
  BANK_DEPOSIT: [
    { key: "id", label: "ID" },
    { key: "date", label: "Date" },
    { key: "depNo", label: "Deposit No" },
    { key: "amount", label: "Amount" },
  ],
});

export function namingFormatFieldsOf(kind: unknown): readonly NamingFormatField[] | undefined {
  return own(NAMING_FORMAT_FIELDS, kind);
}

export const PAYMENT_TYPES: readonly PaymentType[] = deepFreeze(["CHEQUE", "TT", "CASH"]);

export const PAYMENT_TYPES_BY_KIND: Readonly<Record<string, readonly PaymentType[]>> = deepFreeze({
  BANK_PAYMENT: PAYMENT_TYPES,
  BANK_RECEIPT: PAYMENT_TYPES,
  BANK_DEPOSIT: [],
});

export function paymentTypesOf(kind: unknown): readonly PaymentType[] | undefined {
  return own(PAYMENT_TYPES_BY_KIND, kind);
}

export const REQUIRABLE_FIELDS: Readonly<Record<string, readonly string[]>> = deepFreeze({
  BANK_PAYMENT: ["chequeNo", "chequeDate", "pvNo", "pvDate"],
  BANK_RECEIPT: ["chequeNo", "chequeDate"],
  BANK_DEPOSIT: [],
});

export function requirableFieldsOf(kind: unknown): readonly string[] | undefined {
  return own(REQUIRABLE_FIELDS, kind);
}
