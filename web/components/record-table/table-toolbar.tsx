"use client";

import type { Table } from "@tanstack/react-table";
import { Plus } from "lucide-react";

import { Button } from "@/components/ui/button";

import { TablePagination } from "./table-pagination";
import { TableSearchBox } from "./table-search-box";
import type { RecordTableSlots, TableRecord } from "./types";

// Above the grid: search, settings and "Add Record" on the left, the pager on the right.
export function TableToolbar<T extends TableRecord>({
  table,
  term,
  onTerm,
  matchCount,
  totalCount,
  selectedCount,
  tableId,
  data,
  onAdd,
  SettingsButton,
}: {
  table: Table<T>;
  term: string;
  onTerm: (text: string) => void;
  matchCount: number;
  totalCount: number;
  selectedCount: number;
  tableId?: string;
  data: readonly T[];
  onAdd?: () => void;
  SettingsButton?: RecordTableSlots["SettingsButton"];
}) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2" data-slot="table-toolbar">
      <div className="flex items-center gap-2">
        <TableSearchBox value={term} onChange={onTerm} matchCount={matchCount} totalCount={totalCount} />
        {SettingsButton && <SettingsButton tableId={tableId} data={data} />}
        {onAdd && (
          <Button size="sm" className="h-8" onClick={onAdd}>
            <Plus className="size-3.5" />
            Add Record
          </Button>
        )}
      </div>
      <TablePagination table={table} selectedCount={selectedCount} />
    </div>
  );
}
