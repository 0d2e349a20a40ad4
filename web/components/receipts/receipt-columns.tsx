"use client";
// The receipts page's columns, in their default order, with the cells of their own.
import * as col from "@/components/record-row/column-parts";
import type { RecordColumnDef } from "@/components/record-table";
import { listedReceiptNarration } from "@/lib/narrations";
import type { BankReceipt } from "@/lib/server-api";

export type ReceiptRow = BankReceipt & Record<string, unknown>;

export const RECEIPT_COLUMNS: RecordColumnDef<ReceiptRow>[] = [
  col.slNoColumn(),
  { accessorKey: "chequeNo", header: "CHEQUE", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" }, cell: ({ getValue }) => String(getValue() ?? "") },
  col.paymentTypeColumn(140),
  col.textColumn("bank", "BANK", 100),
  col.dateColumn("chequeDate", "CHQ DATE", 130),
  col.textColumn("favouredTo", "FAVOURED TO", 200),
  col.textColumn("ref", "Ref", 120),
  col.textColumn("party", "PARTY", 200),
  col.amountColumn(col.zeroAmount),
  col.dateColumn("depDate", "CHQ/TT DEP. DATE", 150),
  col.dateColumn("realizationDate", "REALIZATION DATE", 150),
  { accessorKey: "billNo", header: "BILL NO:", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  col.tallyFlagColumn("bankEntry", "BANK ENTRY", "BANK_ENTRY", "BANK_RECEIPT"),
  col.tallyFlagColumn("bankReconciled", "BANK RECO", "BANK_RECO", "BANK_RECEIPT"),
  col.textColumn("remarks", "REMARKS", 200),
  col.narrationColumn(listedReceiptNarration),
];

export const RECEIPT_COLUMN_IDS = col.columnIdsOf(RECEIPT_COLUMNS);
