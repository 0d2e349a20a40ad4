"use client";
// The page's toolbar: import, preview, refresh, missing dates and files, the month, the search and
// the status chips (counts of the month, whatever the search and filters).
import { RefreshCw, Wand2 } from "lucide-react";
import type { ReactNode } from "react";

import { TableSearchBox } from "@/components/record-table";
import { Button } from "@/components/ui/button";
import { ListSelect } from "@/components/ui/list-select";
import { monthLabel } from "@/lib/reconciliation/dates";
import { ROW_STATUSES, statusStyles } from "@/lib/reconciliation/status";
import type { RowStatus } from "@/lib/reconciliation/types";
import { cn } from "@/lib/utils";

export interface RecoToolbarProps {
  importButton: ReactNode;
  onAutoMatch: () => void;
  onRefresh: () => void;
  /** "Missing dates" and "Files" with their dialogs. */
  fileButtons: ReactNode;
  month: string;
  months: readonly string[];
  onMonth: (month: string) => void;
  search: string;
  onSearch: (text: string) => void;
  matchCount: number;
  monthCount: number;
  counts: Record<RowStatus, number>;
  statusFilter: readonly string[];
  onChip: (label: string) => void;
  hidden: boolean;
}

export function RecoToolbar(p: RecoToolbarProps) {
  return (
    // Hidden by visibility, keeping its place, so the table below has its final size while loading.
    <div className={cn("flex flex-wrap items-center gap-2", p.hidden && "invisible")}>
      {p.importButton}
      <Button variant="outline" size="sm" onClick={p.onAutoMatch}>
        <Wand2 /> Auto-match preview
      </Button>
      <Button variant="outline" size="sm" onClick={p.onRefresh}>
        <RefreshCw /> Refresh
      </Button>
      {p.fileButtons}
      <ListSelect
        size="sm"
        className="w-[140px]"
        aria-label="Month"
        placeholder="Month"
        value={p.month}
        onValueChange={p.onMonth}
        options={[{ value: "all", label: "All months" }, ...p.months.map((m) => ({ value: m, label: monthLabel(m) }))]}
      />
      <TableSearchBox value={p.search} onChange={p.onSearch} matchCount={p.matchCount} totalCount={p.monthCount} placeholder="Search lines…" />
      {ROW_STATUSES.map((s) => {
        const { label, className } = statusStyles[s];
        const on = p.statusFilter.some((v) => v.toLowerCase() === label.toLowerCase());
        return (
          <button
            key={s}
            type="button"
            title={`Filter: ${label}`}
            onClick={() => p.onChip(label)}
            className={cn("rounded-full border px-2 py-0.5 text-xs", on ? cn(className, "ring-2 ring-offset-1") : "text-muted-foreground")}
          >
            {label} {p.counts[s]}
          </button>
        );
      })}
    </div>
  );
}
