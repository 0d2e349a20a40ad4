"use client";
// The receipts page's columns, in their default order, with the cells of their own.
import { CopyNarrationButton } from "@/components/narrations/copy-narration-button";
import type { RecordColumnDef } from "@/components/record-table";
import { DEFAULT_DATE_FORMAT, isoDateToMasked, parseDateFormat } from "@/lib/format";
import { listedReceiptNarration } from "@/lib/narrations";
import { dayOf } from "@/lib/records/row";
import type { BankReceipt } from "@/lib/server-api";

export type ReceiptRow = BankReceipt & Record<string, unknown>;

const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

const dateCell = ({ getValue }: { getValue: () => unknown }) => {
  const day = dayOf(getValue());
  return day === "" ? "" : isoDateToMasked(day, parseDateFormat(DEFAULT_DATE_FORMAT));
};

const flag = (id: string, header: string, tallyFlag: string): RecordColumnDef<ReceiptRow> => ({
  accessorKey: id,
  header,
  minSize: 120,
  sortingFn: "basic",
  meta: { type: "checkbox", tallyFlag, tallyEntity: "BANK_RECEIPT" },
});

function NarrationCell({ record }: { record: ReceiptRow }) {
  const text = listedReceiptNarration(record);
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

export const RECEIPT_COLUMNS: RecordColumnDef<ReceiptRow>[] = [
  { accessorKey: "slNo", header: "SL NO", minSize: 70, size: 70, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "chequeNo", header: "CHEQUE", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" }, cell: ({ getValue }) => String(getValue() ?? "") },
  {
    accessorKey: "paymentType",
    header: "PAYMENT TYPE",
    minSize: 140,
    sortingFn: "alphanumeric",
    meta: { type: "select" },
    cell: ({ getValue }) => <span className="text-primary font-semibold">{String(getValue() || "CHEQUE")}</span>,
  },
  { accessorKey: "bank", header: "BANK", minSize: 100, sortingFn: "alphanumeric", meta: { type: "text" } },
  { accessorKey: "chequeDate", header: "CHQ DATE", minSize: 130, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "favouredTo", header: "FAVOURED TO", minSize: 200, sortingFn: "alphanumeric", meta: { type: "text" } },
  { accessorKey: "ref", header: "Ref", minSize: 120, sortingFn: "alphanumeric", meta: { type: "text" } },
  { accessorKey: "party", header: "PARTY", minSize: 200, sortingFn: "alphanumeric", meta: { type: "text" } },
  {
    accessorKey: "amount",
    header: "AMOUNT",
    minSize: 120,
    sortingFn: "basic",
    meta: { type: "number", format: "decimal-separator" },
    cell: ({ getValue }) => {
      const v = getValue();
      return <span className="block text-right tabular-nums">{AED.format(typeof v === "number" ? v : 0)}</span>;
    },
  },
  { accessorKey: "depDate", header: "CHQ/TT DEP. DATE", minSize: 150, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "realizationDate", header: "REALIZATION DATE", minSize: 150, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  { accessorKey: "billNo", header: "BILL NO:", minSize: 120, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "status", header: "STATUS", minSize: 120, sortingFn: "alphanumeric", meta: { type: "select" } },
  flag("bankEntry", "BANK ENTRY", "BANK_ENTRY"),
  flag("bankReconciled", "BANK RECO", "BANK_RECO"),
  { accessorKey: "remarks", header: "REMARKS", minSize: 200, sortingFn: "alphanumeric", meta: { type: "text" } },
  {
    accessorKey: "narration",
    header: "NARRATION",
    minSize: 300,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ row }) => <NarrationCell record={row.original} />,
  },
];

export const RECEIPT_COLUMN_IDS = RECEIPT_COLUMNS.map((c) => String((c as { accessorKey?: string }).accessorKey));
