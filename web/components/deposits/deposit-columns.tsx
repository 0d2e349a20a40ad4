"use client";
// The daily deposits page's columns, in their default order, with the cells of their own.
import { amountColumn, columnIdsOf, dateColumn, LIST_DATE_FORMAT, narrationColumn, slNoColumn } from "@/components/record-row/column-parts";
import type { RecordColumnDef } from "@/components/record-table";
import { isoDateToMasked } from "@/lib/format";
import { salesCashDateParts } from "@/lib/records/inline";
import type { BankDailyDeposit } from "@/lib/server-api";

export type DepositRow = BankDailyDeposit & Record<string, unknown>;

// One day as text, several as chips; a part that is no day shows as it is.
export function SalesCashCell({ value }: { value: unknown }) {
  const parts = salesCashDateParts(value).map((p) => isoDateToMasked(p, LIST_DATE_FORMAT));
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
  slNoColumn("Sl No"),
  dateColumn("date", "Date", 130),
  {
    accessorKey: "salesCashDate",
    header: "Sales Cash Of",
    minSize: 130,
    sortingFn: "alphanumeric",
    meta: { type: "text" },
    cell: ({ getValue }) => <SalesCashCell value={getValue()} />,
  },
  { accessorKey: "description", header: "Description", minSize: 250, meta: { type: "text" } },
  amountColumn(),
  narrationColumn((r) => (typeof r.narration === "string" ? r.narration : ""), "Narration"),
];

export const DEPOSIT_COLUMN_IDS = columnIdsOf(DEPOSIT_COLUMNS);
