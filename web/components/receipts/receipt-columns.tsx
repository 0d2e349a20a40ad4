"use client";
// The receipts page's columns, in their default order, with the cells of their own.
import {
  amountColumn,
  columnIdsOf,
  dateColumn,
  narrationColumn,
  paymentTypeColumn,
  slNoColumn,
  tallyFlagColumn,
  textColumn as text,
  zeroAmount,
} from "@/components/record-row/column-parts";
import type { RecordColumnDef } from "@/components/record-table";
import { listedReceiptNarration } from "@/lib/narrations";
import type { BankReceipt } from "@/lib/server-api";

export type ReceiptRow = BankReceipt & Record<string, unknown>;

export const RECEIPT_COLUMNS: RecordColumnDef<ReceiptRow>[] = [
  slNoColumn(),
  { accessorKey: "chequeNo", header: "CHEQUE", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" }, cell: ({ getValue }) => String(getValue() ?? "") },
  paymentTypeColumn(140),
  text("bank", "BANK", 100),
  dateColumn("chequeDate", "CHQ DATE", 130),
  text("favouredTo", "FAVOURED TO", 200),
  text("ref", "Ref", 120),
  text("party", "PARTY", 200),
  amountColumn(zeroAmount),
  dateColumn("depDate", "CHQ/TT DEP. DATE", 150),
  dateColumn("realizationDate", "REALIZATION DATE", 150),
  { accessorKey: "billNo", header: "BILL NO:", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  tallyFlagColumn("bankEntry", "BANK ENTRY", "BANK_ENTRY", "BANK_RECEIPT"),
  tallyFlagColumn("bankReconciled", "BANK RECO", "BANK_RECO", "BANK_RECEIPT"),
  text("remarks", "REMARKS", 200),
  narrationColumn(listedReceiptNarration),
];

export const RECEIPT_COLUMN_IDS = columnIdsOf(RECEIPT_COLUMNS);
