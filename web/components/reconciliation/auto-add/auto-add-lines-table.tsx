"use client";

// The "Add" and "Ignored" tables of the auto add dialog: one statement line per row with its
// bucket, the party and reference to fill in, what the server says about it, and the move.
import { Ban, Link2, Plus } from "lucide-react";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { bucketClass, bucketLabel, isAddable, type AutoAddEdit, type AutoAddState } from "@/lib/reconciliation/auto-add";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import type { AutoAddLine } from "@/lib/server-api";
import { cn } from "@/lib/utils";

export interface AutoAddLinesTableProps {
  tab: "add" | "ignored";
  lines: readonly AutoAddLine[];
  state: AutoAddState;
  showBank: boolean;
  onToggle: (line: AutoAddLine) => void;
  onMove: (line: AutoAddLine) => void;
  onEdit: (line: AutoAddLine, field: keyof AutoAddEdit, value: string) => void;
}

export const orDash = (v: unknown) => (v === null || v === undefined || String(v).trim() === "" ? "—" : String(v));
export const amountText = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v.toFixed(2) : "");

export function AutoAddLinesTable({ tab, lines, state, showBank, onToggle, onMove, onEdit }: AutoAddLinesTableProps) {
  if (lines.length === 0) {
    return <p className="text-muted-foreground p-6 text-center text-sm">{tab === "add" ? "No qualifying lines here." : "Nothing in this section."}</p>;
  }
  return (
    <table className="w-full text-xs" data-slot={`auto-add-${tab}`}>
      <thead className="bg-background sticky top-0 z-10">
        <tr className="text-left">
          <th className="w-8 p-2">
            <span className="sr-only">Select</span>
          </th>
          <th className="p-2">Type</th>
          <th className="p-2">Value date</th>
          <th className="p-2">Cheque no.</th>
          {showBank && <th className="p-2">Bank</th>}
          <th className="p-2">Description</th>
          <th className="p-2 text-right">Amount</th>
          <th className="p-2">Favoured to</th>
          <th className="p-2">Reference</th>
          <th className="p-2">Status</th>
          <th className="p-2">Action</th>
        </tr>
      </thead>
      <tbody>
        {lines.map((l) => {
          const id = String(l.statementId);
          const selected = tab === "add" && state.selected.has(id);
          const edit = state.edits.get(id);
          return (
            <tr key={id} data-statement-id={id} className={cn("border-t align-middle", selected && "bg-primary/5", !isAddable(l) && "opacity-60")}>
              <td className="p-2">
                {tab === "add" ? (
                  <Checkbox aria-label={`Add ${id}`} checked={selected} disabled={!isAddable(l)} onCheckedChange={() => onToggle(l)} />
                ) : (
                  <Ban className="text-muted-foreground size-4" aria-label="Ignored" />
                )}
              </td>
              <td className="p-2">
                <span className={cn("inline-block rounded-full border px-2 py-0.5 text-[10px] font-medium whitespace-nowrap", bucketClass(l.bucket))}>{bucketLabel(l.bucket)}</span>
              </td>
              <td className="p-2 whitespace-nowrap">{formatDisplayDate(l.valueDate)}</td>
              <td className="p-2">{orDash(l.chequeNo)}</td>
              {showBank && <td className="p-2">{orDash(l.bank)}</td>}
              <td className="max-w-[360px] truncate p-2" title={String(l.description ?? "")}>
                {String(l.description ?? "")}
              </td>
              <td className="p-2 text-right tabular-nums">{amountText(l.amount)}</td>
              <td className="p-2">
                <Input className="h-7 min-w-36 text-xs" placeholder="Optional" aria-label="Favoured to" value={edit ? edit.favouredTo : (l.favouredTo ?? "")} onChange={(e) => onEdit(l, "favouredTo", e.target.value)} />
              </td>
              <td className="p-2">
                <Input className="h-7 min-w-28 text-xs" placeholder="Reference" aria-label="Reference" value={edit ? edit.ref : (l.ref ?? "")} onChange={(e) => onEdit(l, "ref", e.target.value)} />
              </td>
              <td className="max-w-[260px] p-2">
                {l.matchHint ? (
                  <span className="inline-flex max-w-full items-center gap-1 rounded-full border border-amber-300 bg-amber-50 px-2 py-0.5 text-amber-800 dark:bg-amber-950 dark:text-amber-300" title={l.matchHint}>
                    <Link2 className="size-3 shrink-0" />
                    <span className="truncate">{l.matchHint}</span>
                  </span>
                ) : (
                  <span className="text-muted-foreground line-clamp-2">{l.reason ?? ""}</span>
                )}
              </td>
              <td className="p-2">
                {tab === "add" ? (
                  <Button size="sm" variant="ghost" className="h-7" onClick={() => onMove(l)}>
                    <Ban className="size-3.5" /> Ignore
                  </Button>
                ) : isAddable(l) ? (
                  <Button size="sm" variant="ghost" className="h-7" onClick={() => onMove(l)}>
                    <Plus className="size-3.5" /> Add
                  </Button>
                ) : (
                  <span className="text-muted-foreground">Not addable</span>
                )}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
