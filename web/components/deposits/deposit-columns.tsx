"use client";
// The daily deposits page's columns, in their default order, with the cells of their own.
import { CopyNarrationButton } from "@/components/narrations/copy-narration-button";
import type { RecordColumnDef } from "@/components/record-table";
import { DEFAULT_DATE_FORMAT, isoDateToMasked, parseDateFormat } from "@/lib/format";
import { salesCashDateParts } from "@/lib/records/inline";
import { dayOf } from "@/lib/records/row";
import type { BankDailyDeposit } from "@/lib/server-api";

export type DepositRow = BankDailyDeposit & Record<string, unknown>;

const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const SPEC = parseDateFormat(DEFAULT_DATE_FORMAT);

const dateCell = ({ getValue }: { getValue: () => unknown }) => {
  const day = dayOf(getValue());
  return day === "" ? "" : isoDateToMasked(day, SPEC);
};

// One day as text, several as chips; a part that is no day shows as it is.
export function SalesCashCell({ value }: { value: unknown }) {
  const parts = salesCashDateParts(value).map((p) => isoDateToMasked(p, SPEC));
  if (parts.length === 0) return null;
  if (parts.length === 1) return <span>{parts[0]}</span>;
  return (
    <span className="flex flex-wrap gap-1" data-slot="sales-cash-chips">
      {parts.map((p, i) => (
        <span key={i} className="bg-muted rounded px-1.5 text-[11px] tabular-nums" data-slot="sales-cash-chip">
          {p}
        </span>
      ))}
    </span>
  );
}

export const DEPOSIT_COLUMNS: RecordColumnDef<DepositRow>[] = [
  { accessorKey: "slNo", header: "Sl No", minSize: 70, size: 70, sortingFn: "alphanumeric", meta: { type: "number" } },
  { accessorKey: "date", header: "Date", minSize: 130, sortingFn: "datetime", meta: { type: "date" }, cell: dateCell },
  {
    accessorKey: "salesCashDate",
    header: "Sales Cash Of",
    minSize: 130,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ getValue }) => <SalesCashCell value={getValue()} />,
  },
  { accessorKey: "description", header: "Description", minSize: 250, meta: { type: "text" } },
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
  {
    accessorKey: "narration",
    header: "Narration",
    minSize: 300,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ getValue }) => {
      const text = typeof getValue() === "string" ? (getValue() as string) : "";
      if (!text) return null;
      return (
        <span className="flex items-center gap-1" data-slot="narration-cell">
          <span className="truncate" title={text}>
            {text}
          </span>
          <CopyNarrationButton text={text} className="size-6 shrink-0" />
        </span>
      );
    },
  },
];

export const DEPOSIT_COLUMN_IDS = DEPOSIT_COLUMNS.map((c) => String((c as { accessorKey?: string }).accessorKey));
