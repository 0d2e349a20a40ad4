"use client";

// Lines of the auto add preview that bank reconciliation already matched to a record.
import { Badge } from "@/components/ui/badge";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import type { AutoAddSkippedLine } from "@/lib/server-api";

import { amountText, orDash } from "./auto-add-lines-table";

export function AlreadyMatchedTable({ lines, onOpen }: { lines: readonly AutoAddSkippedLine[]; onOpen: (line: AutoAddSkippedLine) => void }) {
  if (lines.length === 0) return <p className="text-muted-foreground p-6 text-center text-sm">Nothing has been matched in Bank Reconciliation yet.</p>;
  return (
    <table className="w-full text-xs" data-slot="auto-add-skipped">
      <thead className="bg-background sticky top-0 z-10">
        <tr className="text-left">
          <th className="p-2">Value date</th>
          <th className="p-2">Cheque No</th>
          <th className="p-2">Description</th>
          <th className="p-2">Favoured To</th>
          <th className="p-2 text-right">Amount</th>
          <th className="p-2">Linked to</th>
          <th className="p-2">Match</th>
        </tr>
      </thead>
      <tbody>
        {lines.map((l) => (
          <tr key={String(l.statementId)} className="border-t">
            <td className="p-2 whitespace-nowrap">{formatDisplayDate(l.valueDate)}</td>
            <td className="p-2">{orDash(l.chequeNo)}</td>
            <td className="max-w-[420px] truncate p-2" title={String(l.description ?? "")}>
              {String(l.description ?? "")}
            </td>
            <td className="p-2">{orDash(l.favouredTo)}</td>
            <td className="p-2 text-right tabular-nums">{amountText(l.amount)}</td>
            <td className="p-2">
              {l.linkEntrySlNo !== null && l.linkEntrySlNo !== undefined && String(l.linkEntrySlNo) !== "" ? (
                <button type="button" className="text-primary underline-offset-2 hover:underline" title="Open matched entry preview" onClick={() => onOpen(l)}>
                  {String(l.linkEntrySlNo)}
                </button>
              ) : (
                "—"
              )}
            </td>
            <td className="p-2">
              <Badge variant="outline" className="border-emerald-300 text-emerald-700">Matched in reconciliation</Badge>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
