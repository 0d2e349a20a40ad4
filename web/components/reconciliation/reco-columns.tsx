"use client";
// The statement table's eleven columns. Every column filters by value; amounts sort as numbers and
// dates by time.
import type { ColumnDef } from "@tanstack/react-table";

import { columnValueFilter } from "@/lib/records/search";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import { DEFAULT_WIDTHS } from "@/lib/reconciliation/layout";
import { amountValue, formatAmountCell } from "@/lib/reconciliation/matching";
import { kindCode, statusOf, statusStyles, type PreviewIndex } from "@/lib/reconciliation/status";
import type { ReconciliationRow, RowStatus } from "@/lib/reconciliation/types";
import { memoByText } from "@/lib/text-memo";
import { cn } from "@/lib/utils";

export const SEARCH_TYPES = { date: "date", valueDate: "date", recoDate: "date", debit: "number", credit: "number", balance: "number" } as const;
export const RIGHT_ALIGNED = new Set(["debit", "credit", "balance"]);

// Sorting compares dates n·log n times over a few hundred distinct days: each text is read once.
const timeOf = memoByText((v) => {
  const t = Date.parse(v);
  return Number.isNaN(t) ? 0 : t;
});
const time = (v: unknown) => (typeof v === "string" ? timeOf(v) : 0);

export function StatusBadge({ status, onClick }: { status: RowStatus; onClick?: () => void }) {
  const s = statusStyles[status];
  return (
    <button type="button" data-slot="status-badge" onClick={onClick} className={cn("rounded-full border px-2 py-0.5 text-xs font-medium", s.className)}>
      {s.label}
    </button>
  );
}

export interface RowActions {
  /** The status badge or the reco date's dash: the matched entry for a done row, else manual matching. */
  onOpen: (row: ReconciliationRow, status: RowStatus) => void;
}

export function recoColumns(preview: PreviewIndex | null, actions: RowActions): ColumnDef<ReconciliationRow>[] {
  type Col = ColumnDef<ReconciliationRow>;
  const dateCol = (id: "date" | "valueDate", header: string): Col => ({
    id,
    header,
    accessorFn: (r) => r.statement[id],
    sortingFn: (a, b) => time(a.original.statement[id]) - time(b.original.statement[id]),
    cell: ({ getValue }) => formatDisplayDate(getValue()),
  });
  const amountCol = (id: "debit" | "credit" | "balance", header: string): Col => ({
    id,
    header,
    accessorFn: (r) => amountValue(r.statement[id]),
    cell: ({ row }) => <span className={cn("tabular-nums", id === "balance" && "text-muted-foreground")}>{formatAmountCell(row.original.statement[id])}</span>,
  });
  const all: Col[] = [
    dateCol("date", "DATE"),
    dateCol("valueDate", "VALUE DATE"),
    {
      id: "txnType",
      header: "TYPE",
      accessorFn: (r) => r.statement.txnType,
      cell: ({ getValue }) => {
        const t = String(getValue() ?? "");
        return <span className={cn("font-semibold", t.toLowerCase() === "debit" ? "text-red-600" : "text-emerald-600")}>{t}</span>;
      },
    },
    {
      id: "description",
      header: "DESCRIPTION",
      accessorFn: (r) => r.statement.description,
      cell: ({ getValue }) => (
        <span className="block max-w-[420px] truncate" title={String(getValue() ?? "")}>
          {String(getValue() ?? "")}
        </span>
      ),
    },
    { id: "chequeNo", header: "CHQ NO", accessorFn: (r) => r.statement.chequeNo ?? "" },
    amountCol("debit", "DEBIT"),
    amountCol("credit", "CREDIT"),
    amountCol("balance", "BALANCE"),
    {
      id: "recoDate",
      header: "RECO DATE",
      accessorFn: (r) => r.link?.createdAt ?? "",
      sortingFn: (a, b) => time(a.original.link?.createdAt) - time(b.original.link?.createdAt),
      cell: ({ row }) =>
        row.original.link ? (
          <span className="text-muted-foreground">{formatDisplayDate(row.original.link.createdAt)}</span>
        ) : (
          <button type="button" className="text-muted-foreground" title="No reconciliation date yet — click to match" onClick={() => actions.onOpen(row.original, statusOf(row.original, preview))}>
            —
          </button>
        ),
    },
    { id: "matchedType", header: "MATCHED", accessorFn: (r) => (r.link ? kindCode(r.link.entityType) : ""), cell: ({ getValue }) => <span className="font-semibold">{String(getValue())}</span> },
    {
      id: "status",
      header: "STATUS",
      accessorFn: (r) => statusStyles[statusOf(r, preview)].label,
      cell: ({ row }) => {
        const status = statusOf(row.original, preview);
        return <StatusBadge status={status} onClick={() => actions.onOpen(row.original, status)} />;
      },
    },
  ];
  return all.map((c) => ({ ...c, size: DEFAULT_WIDTHS[c.id as keyof typeof DEFAULT_WIDTHS], minSize: 50, filterFn: columnValueFilter as never }));
}
