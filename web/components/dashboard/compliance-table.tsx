"use client";
// The records of one kind with one column per document type: what is missing stands out, and
// each cell uploads, shows or removes that type's files. The data columns sort, filter and search
// as the record table's do, with its search box, filter popovers and highlighting.
import {
  getCoreRowModel,
  getFacetedRowModel,
  getSortedRowModel,
  useReactTable,
  type Column,
  type ColumnDef,
  type ColumnFiltersState,
  type SortingState,
} from "@tanstack/react-table";
import { ArrowDown, ArrowUp, ArrowUpDown } from "lucide-react";
import { memo, useCallback, useMemo, useRef, useState } from "react";

import { FilterFacets } from "@/components/record-table/column-filter-popover";
import { ColumnFilterPopover, TableSearchBox, useSearchableColumns, useSearchHighlight } from "@/components/record-table";
import { RecordDetailDialog } from "@/components/reconciliation/record-detail-dialog";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import type { DashRecord } from "@/lib/dashboard/figures";
import { formatEnumLabel } from "@/lib/format";
import { buildGlobalFilter, columnValueFilter, type ColumnTypeConfig } from "@/lib/records/search";
import { getRecordFilteredRowModel } from "@/lib/records/table";
import { cn } from "@/lib/utils";

import { cellText, COLUMN_SETS, compareBy, type ColumnSet, type DataColumn } from "./compliance-columns";
import { ComplianceDocCell } from "./compliance-doc-cell";

// A row redraws only when its record or its selection changes, not on every search keystroke.
const ComplianceRow = memo(function ComplianceRow({
  record: r,
  kind,
  cols,
  documentTypes,
  selected,
  onSelect,
  onOpen,
}: {
  record: DashRecord;
  kind: string;
  cols: readonly DataColumn[];
  documentTypes: readonly string[];
  selected: boolean;
  onSelect: (id: string) => void;
  onOpen: (r: DashRecord) => void;
}) {
  const id = String(r.id);
  const select = useCallback(() => onSelect(id), [onSelect, id]);
  return (
    <TableRow data-slot="compliance-row" data-id={id} data-state={selected ? "selected" : undefined} className={cn("cursor-pointer", selected && "bg-muted")} onClick={() => onOpen(r)}>
      {cols.map((c) => (
        <TableCell key={c.id} data-column-id={c.id} className={c.kind === "number" ? "tabular-nums" : undefined}>
          {cellText(c, r)}
        </TableCell>
      ))}
      {documentTypes.map((t) => (
        <TableCell key={t} className="text-center">
          <ComplianceDocCell kind={kind} recordId={r.id as string} record={r} type={t} optional={t === "OTHERS"} onSelect={select} />
        </TableCell>
      ))}
    </TableRow>
  );
});

// What search and filters read of a cell: the amount as a number, the date and texts as shown.
const valueOf = (c: DataColumn) => (r: DashRecord) => (c.kind === "number" ? Number(r[c.id] ?? 0) || 0 : cellText(c, r));

// The search finds an amount as it is written and as the cell shows it.
const SEARCH_TYPES: ColumnTypeConfig = { amount: { type: "number", format: "decimal-separator" } };

function SortableHead({ column, header }: { column: Column<DashRecord, unknown>; header: string }) {
  const sorted = column.getIsSorted();
  return (
    <TableHead className="group/header" data-column-id={column.id}>
      <div className="flex items-center gap-1">
        <button type="button" className="flex items-center gap-1" onClick={column.getToggleSortingHandler()}>
          {header}
          {sorted === "asc" ? <ArrowUp className="size-3" /> : sorted === "desc" ? <ArrowDown className="size-3" /> : <ArrowUpDown className="size-3 opacity-40" />}
        </button>
        <ColumnFilterPopover column={column} />
      </div>
    </TableHead>
  );
}

/** The record with only the fields the user may see, and what the dialog needs to name it. */
function visibleFields(r: DashRecord, allowed: ReadonlySet<string> | null): DashRecord {
  if (!allowed) return r;
  return Object.fromEntries(Object.entries(r).filter(([k]) => allowed.has(k) || k === "id" || k === "documents"));
}

export function ComplianceTable({
  records,
  kind,
  columns,
  documentTypes,
  allowedColumns,
}: {
  records: DashRecord[];
  kind: string;
  columns: ColumnSet;
  documentTypes: readonly string[];
  /** The columns the user may see of the kind's table; all when not given. */
  allowedColumns?: readonly string[];
}) {
  const allowed = useMemo(() => (allowedColumns ? new Set(allowedColumns) : null), [allowedColumns]);
  const cols = useMemo(() => COLUMN_SETS[columns].filter((c) => !allowed || allowed.has(c.id)), [columns, allowed]);
  const [term, setTerm] = useState("");
  const [sorting, setSorting] = useState<SortingState>([]);
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [detail, setDetail] = useState<DashRecord | null>(null);

  const defs = useMemo<ColumnDef<DashRecord>[]>(
    () =>
      cols.map((c) => ({
        id: c.id,
        accessorFn: valueOf(c),
        header: c.header,
        filterFn: columnValueFilter as never,
        sortingFn: (a, b) => compareBy(c, a.original, b.original),
        // Ascending first for amounts too, as for every other column.
        sortDescFirst: false,
      })),
    [cols],
  );
  const globalFilterFn = useMemo(() => buildGlobalFilter(SEARCH_TYPES), []);
  const searchable = useSearchableColumns(records);

  const table = useReactTable<DashRecord>({
    data: records,
    columns: defs,
    getRowId: (r) => String(r.id),
    state: { sorting, globalFilter: term, columnFilters },
    onSortingChange: setSorting,
    onGlobalFilterChange: setTerm,
    onColumnFiltersChange: setColumnFilters,
    globalFilterFn,
    getColumnCanGlobalFilter: searchable,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getRecordFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getFacetedRowModel: getFacetedRowModel(),
  });

  const bodyRef = useRef<HTMLTableSectionElement>(null);
  useSearchHighlight(bodyRef, term);

  const open = useCallback((r: DashRecord) => {
    setSelected(String(r.id));
    setDetail(r);
  }, []);

  if (records.length === 0) return <p className="text-muted-foreground py-10 text-center text-sm">No records found</p>;

  const rows = table.getRowModel().rows;
  const filtered = table.getFilteredRowModel();
  return (
    <div data-slot="compliance-table" data-kind={kind} className="space-y-2">
      <div className="flex items-center justify-end">
        <TableSearchBox value={term} onChange={setTerm} matchCount={filtered.rows.length} totalCount={records.length} />
      </div>
      <div className="max-h-[60vh] overflow-auto rounded-md border">
        <Table>
          <FilterFacets.Provider value={filtered}>
            <TableHeader className="bg-background sticky top-0 z-10">
              <TableRow>
                {table.getVisibleLeafColumns().map((column) => (
                  <SortableHead key={column.id} column={column} header={cols.find((c) => c.id === column.id)!.header} />
                ))}
                {documentTypes.map((t) => (
                  <TableHead key={t} className="w-[90px] min-w-[80px] text-center">
                    {formatEnumLabel(t)}
                  </TableHead>
                ))}
              </TableRow>
            </TableHeader>
          </FilterFacets.Provider>
          <TableBody ref={bodyRef}>
            {rows.map((row) => (
              <ComplianceRow
                key={row.id}
                record={row.original}
                kind={kind}
                cols={cols}
                documentTypes={documentTypes}
                selected={selected === row.id}
                onSelect={setSelected}
                onOpen={open}
              />
            ))}
          </TableBody>
        </Table>
        {/* Outside the body, where the search's matches are marked. */}
        {rows.length === 0 && (
          <p className="text-muted-foreground py-8 text-center text-sm">{term.trim() ? `No records match "${term}".` : "No results match your filters"}</p>
        )}
      </div>
      {rows.length > 0 && rows.length < records.length && (
        <p className="text-muted-foreground text-xs" data-slot="compliance-shown">
          Showing {rows.length} of {records.length} records
        </p>
      )}
      <RecordDetailDialog
        open={detail !== null}
        onOpenChange={(open) => {
          if (open) return;
          setDetail(null);
          setSelected(null);
        }}
        record={detail ? visibleFields(detail, allowed) : null}
        entityType={kind}
        entityId={detail ? String(detail.id) : null}
      />
    </div>
  );
}
