"use client";
// The payments page's columns, in their default order, with the cells of their own.
import {
  amountColumn,
  columnIdsOf,
  dateColumn,
  narrationColumn,
  paymentTypeColumn,
  slNoColumn,
  tallyFlagColumn,
  textColumn as text,
} from "@/components/record-row/column-parts";
import type { RecordColumnDef } from "@/components/record-table";
import { listedPaymentNarration } from "@/lib/narrations";
import type { BankPayment } from "@/lib/server-api";

export type PaymentRow = BankPayment & Record<string, unknown>;

export const PAYMENT_COLUMNS: RecordColumnDef<PaymentRow>[] = [
  slNoColumn(),
  { accessorKey: "pvNo", header: "PV NO.", minSize: 100, sortingFn: "alphanumeric", meta: { type: "number" } },
  paymentTypeColumn(120),
  dateColumn("pvDate", "PV DATE", 130),
  { ...text("chequeNo", "CHEQUE", 100), cell: ({ getValue }) => String(getValue() ?? "") },
  dateColumn("chequeDate", "CHQ DATE", 130),
  text("ref", "Ref", 150),
  text("favoredTo", "FAVORED TO", 200),
  text("description", "DESCRIPTION", 200),
  amountColumn(),
  dateColumn("realizedDate", "REALIZED DATE", 150),
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  tallyFlagColumn("pdcEntry", "PDC ENTRY", "PDC_ENTRY", "BANK_PAYMENT"),
  tallyFlagColumn("bankEntry", "BANK ENTRY", "BANK_ENTRY", "BANK_PAYMENT"),
  tallyFlagColumn("bankReconciled", "BANK RECO", "BANK_RECO", "BANK_PAYMENT"),
  narrationColumn(listedPaymentNarration),
];

export const PAYMENT_COLUMN_IDS = columnIdsOf(PAYMENT_COLUMNS);
