"use client";
// The table view over the page's rows: the month, sorting, column filters, search, paging and
// what is derived from them (status counts of the month, gap mode and the interleaved items).
import { getPaginationRowModel, useReactTable, type ColumnFiltersState, type SortingState } from "@tanstack/react-table";
import { useEffect, useMemo, useState } from "react";

import { firstPageSize, useAutoPageSize } from "@/components/record-table";
import { buildGlobalFilter, clampPageIndex, type ColumnFilterValue, type PaginationState } from "@/lib/records/search";
import { getRecordCoreRowModel, getRecordFilteredRowModel, getRecordSortedRowModel } from "@/lib/records/table";
import { linePeriods, missingDays, monthKey, withDeclaredPeriods } from "@/lib/reconciliation/dates";
import { interleave } from "@/lib/reconciliation/gaps";
import { indexPreview, statusCounts } from "@/lib/reconciliation/status";
import type { ReconciliationPreview, ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";

import { recoColumns, SEARCH_TYPES, type RecoTableMeta, type RowActions } from "./reco-columns";
import type { useRecoLayout } from "./use-reco-layout";

const RECO_LOOK = "reconciliation";

const globalFilter = buildGlobalFilter(SEARCH_TYPES);

export function useRecoTable(
  rows: ReconciliationRow[],
  imports: StatementImport[],
  preview: ReconciliationPreview | null,
  layout: ReturnType<typeof useRecoLayout>,
  actions: RowActions,
) {
  const [month, setMonth] = useState("all");
  const [sorting, setSorting] = useState<SortingState>([{ id: "valueDate", desc: true }]);
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);
  const [search, setSearch] = useState("");
  // Shown again in a window of the same size, the page starts at the size fitted before, so the
  // lines are drawn once rather than drawn, measured and cut.
  const [pagination, setPagination] = useState<PaginationState>(() => ({ pageIndex: 0, pageSize: firstPageSize(RECO_LOOK, "", 25) }));

  const previewIndex = useMemo(() => indexPreview(preview), [preview]);
  // One pass gives every row's month; the month's rows and the choices come from it.
  const monthOf = useMemo(() => rows.map((r) => monthKey(r.statement.valueDate)), [rows]);
  const months = useMemo(() => [...new Set(monthOf.filter(Boolean))].sort(), [monthOf]);
  useEffect(() => {
    if (month !== "all" && !months.includes(month)) setMonth("all");
  }, [month, months]);
  const monthRows = useMemo(() => (month === "all" ? rows : rows.filter((_, i) => monthOf[i] === month)), [rows, monthOf, month]);
  const counts = useMemo(() => statusCounts(monthRows, previewIndex), [monthRows, previewIndex]);
  // The lines' periods follow the lines alone: the imports, which come later, only add theirs.
  const fromLines = useMemo(() => linePeriods(rows.map((r) => r.statement)), [rows]);
  const missing = useMemo(() => missingDays(withDeclaredPeriods(imports, fromLines)), [imports, fromLines]);
  const missingCount = month === "all" ? missing.length : missing.filter((d) => d.startsWith(month)).length;

  // The cells and the status column read the preview and the actions through the table's meta, a
  // stable object: the columns stay the same, and a new preview changes what the cells show
  // rather than drawing them, the headers and the rows anew.
  const meta = useMemo<RecoTableMeta & { actions: RowActions }>(
    () => ({ preview: null, actions, onOpen: (r, s) => meta.actions.onOpen(r, s) }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  meta.preview = previewIndex;
  meta.actions = actions;
  const columns = useMemo(() => recoColumns(meta), [meta]);

  const table = useReactTable({
    data: monthRows,
    columns,
    meta,
    state: { sorting, columnFilters, globalFilter: search, pagination, columnOrder: layout.columnOrder as string[], columnSizing: layout.columnSizing },
    onSortingChange: setSorting,
    onColumnFiltersChange: setColumnFilters,
    onGlobalFilterChange: setSearch,
    onPaginationChange: setPagination,
    onColumnSizingChange: layout.setColumnSizing,
    columnResizeMode: "onChange",
    globalFilterFn: globalFilter,
    getRowId: (r) => String(r.statement.id),
    // The record table's models: a line's TanStack row is built in full only once it is drawn or
    // filtered by a column, not for every line of the year as the page opens, sorts or searches.
    getCoreRowModel: getRecordCoreRowModel(),
    getSortedRowModel: getRecordSortedRowModel(),
    getFilteredRowModel: getRecordFilteredRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    autoResetPageIndex: false,
    enableMultiSort: true,
    isMultiSortEvent: (e) => (e as MouseEvent).shiftKey,
  });
  const matching = table.getFilteredRowModel().rows.length;
  useEffect(() => {
    const clamped = clampPageIndex(pagination.pageIndex, matching, pagination.pageSize);
    if (clamped !== pagination.pageIndex) setPagination((p) => ({ ...p, pageIndex: clamped }));
  }, [matching, pagination.pageIndex, pagination.pageSize]);
  const autoSize = useAutoPageSize(setPagination, { rowLook: RECO_LOOK, pageSize: pagination.pageSize });

  const statusFilter = (columnFilters.find((f) => f.id === "status")?.value as ColumnFilterValue | undefined)?.values ?? [];
  const toggleChip = (label: string) => {
    const only = statusFilter.length === 1 && statusFilter[0].toLowerCase() === label.toLowerCase();
    setColumnFilters((fs) => [...fs.filter((f) => f.id !== "status"), ...(only ? [] : [{ id: "status", value: { values: [label], search: "" } }])]);
  };
  const gapMode = sorting[0]?.id === "valueDate" && columnFilters.length === 0 && search.trim() === "";
  const pageRows = table.getRowModel().rows;
  const items = gapMode ? interleave(pageRows, (r) => r.original.statement.valueDate, missing, month === "all") : pageRows.map((row) => ({ kind: "row" as const, row }));

  return { table, month, setMonth, months, monthRows, counts, missingCount, search, setSearch, matching, statusFilter, toggleChip, gapMode, pageRows, items, ...autoSize };
}
