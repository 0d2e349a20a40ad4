"use client";

// The lines of one statement file as the page holds them, newest value date first.
import { Badge } from "@/components/ui/badge";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import type { ReconciliationRow } from "@/lib/reconciliation/types";
import { cn } from "@/lib/utils";

const time = (v: unknown) => {
  const t = typeof v === "string" ? Date.parse(v) : NaN;
  return Number.isNaN(t) ? 0 : t;
};
const amount = (v: unknown) => (v === null || v === undefined ? "" : String(v));

export function StatementFileLines({ rows }: { rows: readonly ReconciliationRow[] }) {
  if (rows.length === 0) return <p className="text-muted-foreground px-2 py-3 text-xs">No lines in this file.</p>;
  const sorted = [...rows].sort((a, b) => time(b.statement.valueDate) - time(a.statement.valueDate));
  return (
    <div className="max-h-64 overflow-auto rounded border">
      <table className="w-full table-fixed text-xs" data-slot="statement-file-lines">
        <thead className="bg-muted/50 sticky top-0">
          <tr className="text-left">
            <th className="w-20 p-1.5">Value date</th>
            <th className="w-14 p-1.5">Type</th>
            <th className="p-1.5">Description</th>
            <th className="w-20 p-1.5 text-right">Debit</th>
            <th className="w-20 p-1.5 text-right">Credit</th>
            <th className="w-16 p-1.5">Status</th>
          </tr>
        </thead>
        <tbody>
          {sorted.map(({ statement: l, link }) => (
            <tr key={l.id} className="border-t">
              <td className="p-1.5">{formatDisplayDate(l.valueDate)}</td>
              <td className="p-1.5">{String(l.txnType ?? "")}</td>
              <td className="truncate p-1.5" title={String(l.description ?? "")}>{String(l.description ?? "")}</td>
              <td className="p-1.5 text-right tabular-nums">{amount(l.debit)}</td>
              <td className="p-1.5 text-right tabular-nums">{amount(l.credit)}</td>
              <td className="p-1.5">
                <Badge variant="outline" className={cn(link ? "border-emerald-300 text-emerald-700" : "text-muted-foreground")}>{link ? "done" : "pending"}</Badge>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
