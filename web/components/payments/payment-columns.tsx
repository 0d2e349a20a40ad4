"use client";
// The payments page's columns, in their default order, with the cells of their own.
import type { RecordColumnDef } from "@/components/record-table";
import { CopyNarrationButton } from "@/components/narrations/copy-narration-button";
import { DEFAULT_DATE_FORMAT, isoDateToMasked, parseDateFormat } from "@/lib/format";
import { dayOf } from "@/lib/records/row";
import { listedPaymentNarration } from "@/lib/narrations";
import type { BankPayment } from "@/lib/server-api";

export type PaymentRow = BankPayment & Record<string, unknown>;

const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

const dateCell = ({ getValue }: { getValue: () => unknown }) => {
  const day = dayOf(getValue());
  return day === "" ? "" : isoDateToMasked(day, parseDateFormat(DEFAULT_DATE_FORMAT));
};

const flag = (id: string, header: string, tallyFlag: string): RecordColumnDef<PaymentRow> => ({
  accessorKey: id,
  header,
  minSize: 120,
  sortingFn: "basic",
  meta: { type: "checkbox", tallyFlag, tallyEntity: "BANK_PAYMENT" },
});

export function NarrationCell({ record }: { record: PaymentRow }) {
  const text = listedPaymentNarration(record);
  if (!text) return null;
  return (
    <span className="flex items-center gap-1" data-slot="narration-cell">
      <span className="truncate" title={text}>
        {text}
      </span>
      <CopyNarrationButton text={text} className="size-6 shrink-0" />
    </span>
  );
}

export const PAYMENT_COLUMNS: RecordColumnDef<PaymentRow>[] = [
  { accessorKey: "slNo", header: "SL NO", minSize: 70, size: 70, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "pvNo", header: "PV NO.", minSize: 100, sortingFn: "alphanumeric", meta: { type: "number" } },
  {
    accessorKey: "paymentType",
    header: "PAYMENT TYPE",
    minSize: 120,
    sortingFn: "alphanumeric",
    meta: { type: "select" },
    cell: ({ getValue }) => <span className="text-primary font-semibold">{String(getValue() || "CHEQUE")}</span>,
  },
  { accessorKey: "pvDate", header: "PV DATE", minSize: 130, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "chequeNo", header: "CHEQUE", minSize: 100, sortingFn: "alphanumeric", meta: { type: "text" }, cell: ({ getValue }) => String(getValue() ?? "") },
  { accessorKey: "chequeDate", header: "CHQ DATE", minSize: 130, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "ref", header: "Ref", minSize: 150, sortingFn: "alphanumeric", meta: { type: "text" } },
  { accessorKey: "favoredTo", header: "FAVORED TO", minSize: 200, sortingFn: "alphanumeric", meta: { type: "text" } },
  { accessorKey: "description", header: "DESCRIPTION", minSize: 200, sortingFn: "alphanumeric", meta: { type: "text" } },
  {
    accessorKey: "amount",
    header: "AMOUNT",
    minSize: 120,
    sortingFn: "basic",
    meta: { type: "number", format: "decimal-separator" },
    cell: ({ getValue }) => {
      const v = getValue();
      return <span className="block text-right tabular-nums">{typeof v === "number" ? AED.format(v) : ""}</span>;
    },
  },
  { accessorKey: "realizedDate", header: "REALIZED DATE", minSize: 150, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  flag("pdcEntry", "PDC ENTRY", "PDC_ENTRY"),
  flag("bankEntry", "BANK ENTRY", "BANK_ENTRY"),
  flag("bankReconciled", "BANK RECO", "BANK_RECO"),
  {
    accessorKey: "narration",
    header: "NARRATION",
    minSize: 300,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ row }) => <NarrationCell record={row.original} />,
  },
];

export const PAYMENT_COLUMN_IDS = PAYMENT_COLUMNS.map((c) => String((c as { accessorKey?: string }).accessorKey));
