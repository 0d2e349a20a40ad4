"use client";
// The statement table's eleven columns. Every column filters by value; amounts sort as numbers and
// dates by time. A date column's value is the calendar day its cell shows ("yyyy-MM-dd"), so the
// search and the filter find a line by that day: a statement's day is its instant's UTC day, and
// the day a line was matched is a moment's day on the user's own calendar.
import type { ColumnDef, Table } from "@tanstack/react-table";

import { columnValueFilter } from "@/lib/records/search";
import { formatDisplayDate, formatLocalDay, isoDay, localIsoDay } from "@/lib/reconciliation/dates";
import { DEFAULT_WIDTHS } from "@/lib/reconciliation/layout";
import { amountValue, formatAmountCell } from "@/lib/reconciliation/matching";
import { kindCode, statusOf, statusStyles, type PreviewIndex } from "@/lib/reconciliation/status";
import type { ReconciliationRow, RowStatus } from "@/lib/reconciliation/types";
import { memoByText } from "@/lib/text-memo";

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
    <button type="button" data-slot="status-badge" onClick={onClick} className={`rounded-full border px-2 py-0.5 text-xs font-medium ${s.className}`}>
      {s.label}
    </button>
  );
}

export interface RowActions {
  /** The status badge or the reco date's dash: the matched entry for a done row, else manual matching. */
  onOpen: (row: ReconciliationRow, status: RowStatus) => void;
}

/** What the cells read from their table (its `meta`): the preview's index and the row actions. */
export interface RecoTableMeta extends RowActions {
  preview: PreviewIndex | null;
}

type Col = ColumnDef<ReconciliationRow>;
type Cell = NonNullable<Col["cell"]>;
const metaOf = (table: Table<ReconciliationRow>) => table.options.meta as RecoTableMeta;

// The cells are the same functions whatever the preview, so a new preview changes what they show
// rather than drawing them anew: React takes each cell function for a component. Their classes
// hold no conflicting utilities, so they are joined as plain text.
const dateCell: Cell = ({ getValue }) => formatDisplayDate(getValue());
const amountCell: Cell = ({ row, column }) => {
  const id = column.id as "debit" | "credit" | "balance";
  return <span className={id === "balance" ? "tabular-nums text-muted-foreground" : "tabular-nums"}>{formatAmountCell(row.original.statement[id])}</span>;
};
const typeCell: Cell = ({ getValue }) => {
  const t = String(getValue() ?? "");
  return <span className={t.toLowerCase() === "debit" ? "font-semibold text-red-600" : "font-semibold text-emerald-600"}>{t}</span>;
};
const descriptionCell: Cell = ({ getValue }) => (
  <span className="block max-w-[420px] truncate" title={String(getValue() ?? "")}>
    {String(getValue() ?? "")}
  </span>
);
const recoDateCell: Cell = ({ row, table }) =>
  row.original.link ? (
    <span className="text-muted-foreground">{formatLocalDay(row.original.link.createdAt)}</span>
  ) : (
    <button
      type="button"
      className="text-muted-foreground"
      title="No reconciliation date yet — click to match"
      onClick={() => {
        const meta = metaOf(table);
        meta.onOpen(row.original, statusOf(row.original, meta.preview));
      }}
    >
      —
    </button>
  );
const matchedCell: Cell = ({ getValue }) => <span className="font-semibold">{String(getValue())}</span>;
const statusCell: Cell = ({ row, table }) => {
  const meta = metaOf(table);
  const status = statusOf(row.original, meta.preview);
  return <StatusBadge status={status} onClick={() => meta.onOpen(row.original, status)} />;
};

/** The columns of a table whose `meta` is `meta`: the status column's values follow its preview. */
export function recoColumns(meta: RecoTableMeta): ColumnDef<ReconciliationRow>[] {
  const dateCol = (id: "date" | "valueDate", header: string): Col => ({
    id,
    header,
    accessorFn: (r) => isoDay(r.statement[id]),
    sortingFn: (a, b) => time(a.original.statement[id]) - time(b.original.statement[id]),
    cell: dateCell,
  });
  const amountCol = (id: "debit" | "credit" | "balance", header: string): Col => ({ id, header, accessorFn: (r) => amountValue(r.statement[id]), cell: amountCell });
  const all: Col[] = [
    dateCol("date", "DATE"),
    dateCol("valueDate", "VALUE DATE"),
    { id: "txnType", header: "TYPE", accessorFn: (r) => r.statement.txnType, cell: typeCell },
    { id: "description", header: "DESCRIPTION", accessorFn: (r) => r.statement.description, cell: descriptionCell },
    { id: "chequeNo", header: "CHQ NO", accessorFn: (r) => r.statement.chequeNo ?? "" },
    amountCol("debit", "DEBIT"),
    amountCol("credit", "CREDIT"),
    amountCol("balance", "BALANCE"),
    {
      id: "recoDate",
      header: "RECO DATE",
      accessorFn: (r) => (r.link ? localIsoDay(r.link.createdAt) : ""),
      sortingFn: (a, b) => time(a.original.link?.createdAt) - time(b.original.link?.createdAt),
      cell: recoDateCell,
    },
    { id: "matchedType", header: "MATCHED", accessorFn: (r) => (r.link ? kindCode(r.link.entityType) : ""), cell: matchedCell },
    { id: "status", header: "STATUS", accessorFn: (r) => statusStyles[statusOf(r, meta.preview)].label, cell: statusCell },
  ];
  return all.map((c) => ({ ...c, size: DEFAULT_WIDTHS[c.id as keyof typeof DEFAULT_WIDTHS], minSize: 50, filterFn: columnValueFilter as never }));
}
