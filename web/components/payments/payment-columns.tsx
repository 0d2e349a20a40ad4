"use client";
// The payments page's columns, in their default order, with the cells of their own.
import * as col from "@/components/record-row/column-parts";
import type { RecordColumnDef } from "@/components/record-table";
import { listedPaymentNarration } from "@/lib/narrations";
import type { BankPayment } from "@/lib/server-api";

export type PaymentRow = BankPayment & Record<string, unknown>;

export const PAYMENT_COLUMNS: RecordColumnDef<PaymentRow>[] = [
  col.slNoColumn(),
  { accessorKey: "pvNo", header: "PV NO.", minSize: 100, sortingFn: "alphanumeric", meta: { type: "number" } },
  col.paymentTypeColumn(120),
  col.dateColumn("pvDate", "PV DATE", 130),
  { ...col.textColumn<PaymentRow>("chequeNo", "CHEQUE", 100), cell: ({ getValue }) => String(getValue() ?? "") },
  col.dateColumn("chequeDate", "CHQ DATE", 130),
  col.textColumn("ref", "Ref", 150),
  col.textColumn("favoredTo", "FAVORED TO", 200),
  col.textColumn("description", "DESCRIPTION", 200),
  col.amountColumn(),
  col.dateColumn("realizedDate", "REALIZED DATE", 150),
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  col.tallyFlagColumn("pdcEntry", "PDC ENTRY", "PDC_ENTRY", "BANK_PAYMENT"),
  col.tallyFlagColumn("bankEntry", "BANK ENTRY", "BANK_ENTRY", "BANK_PAYMENT"),
  col.tallyFlagColumn("bankReconciled", "BANK RECO", "BANK_RECO", "BANK_PAYMENT"),
  col.narrationColumn(listedPaymentNarration),
];

export const PAYMENT_COLUMN_IDS = col.columnIdsOf(PAYMENT_COLUMNS);
