import { getFilteredRowModel, getMemoOptions, memo, type Column, type Row, type RowData, type RowModel, type Table } from "@tanstack/react-table";

import type { GlobalFilter } from "@/lib/records/search";

interface LastSearch<T extends RowData> {
  rowModel: RowModel<T>;
  columnFilters: unknown;
  filter: unknown;
  columns: Column<T, unknown>[];
  needle: string;
  /** The rows that held the needle, whatever the column filters said of them. */
  found: Row<T>[];
}

const searchedColumns = <T extends RowData>(columns: Column<T, unknown>[]) => columns.filter((c) => c.getCanGlobalFilter() && c.accessorFn);

// The search reads each record's values straight from the columns: a row's own value cache
// would keep a copy of every searched value of every row. The columns' readers are looked up once,
// not once per cell.
function searchProbe<T extends RowData>(columns: Column<T, unknown>[]) {
  const readers = new Map(columns.map((c) => [c.id, c.accessorFn!]));
  const probe = {
    original: undefined as T | undefined,
    index: 0,
    getValue: (id: string) => readers.get(id)?.(probe.original as T, probe.index),
    at(row: Row<T>) {
      probe.original = row.original;
      probe.index = row.index;
      return probe;
    },
  };
  return probe;
}

const SLICE_MS = 10;

/**
 * Builds the search texts of every row a slice at a time while the window is idle, so that the
 * first search after the rows show finds them ready. Returns what stops it.
 */
export function prepareSearchTexts<T extends RowData>(table: Table<T>): () => void {
  const filter = table.getGlobalFilterFn() as Partial<GlobalFilter> | undefined;
  if (!filter?.recordSearch) return () => {};
  const rows = table.getPreFilteredRowModel().rows;
  const columns = searchedColumns(table.getAllLeafColumns());
  const search = filter.recordSearch(columns.map((c) => c.id));
  const probe = searchProbe(columns);
  // The words of every row first, which most searches look in; then the numbers' texts.
  let next = 0;
  let figures = false;
  // A message comes back at once, where a chain of timeouts waits some milliseconds each.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const end = performance.now() + SLICE_MS;
    while (next < rows.length && performance.now() < end) {
      const stop = Math.min(rows.length, next + 100);
      for (; next < stop; next++) search.prepare(probe.at(rows[next]), figures);
      if (next === rows.length && !figures) [next, figures] = [0, true];
    }
    if (next < rows.length) channel.port2.postMessage(null);
    else channel.port1.close();
  };
  channel.port2.postMessage(null);
  return () => channel.port1.close();
}

/**
 * The grid's filtered rows, as TanStack's own model gives them (each row tagged with each filter's
 * verdict, which the column facets read), but with the table search done row by row on the
 * texts the global filter keeps per record, and a longer term looked for only among the rows
 * that held the shorter one. Rows with sub-rows go to TanStack's model.
 */
export function getRecordFilteredRowModel<T extends RowData>(): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    const nested = getFilteredRowModel<T>()(table);
    let last: LastSearch<T> | null = null;
    return memo(
      () => [table.getPreFilteredRowModel(), table.getState().columnFilters, table.getState().globalFilter, table.getGlobalFilterFn(), table.getAllLeafColumns()],
      (rowModel, columnFilters, globalFilter, filterFn, leafColumns) => {
        const filter = filterFn as Partial<GlobalFilter> | undefined;
        if (rowModel.flatRows.length !== rowModel.rows.length || !filter?.recordSearch || !filter.resolveFilterValue) {
          last = null;
          return nested();
        }
        const needle = filter.resolveFilterValue(globalFilter);
        const columnFilterList = (columnFilters ?? [])
          .map((f) => {
            const column = table.getColumn(f.id);
            const fn = column?.getFilterFn();
            return fn ? { id: f.id, fn, value: fn.resolveFilterValue?.(f.value) ?? f.value } : null;
          })
          .filter((f) => f !== null);
        if (rowModel.rows.length === 0 || (columnFilterList.length === 0 && needle === "")) {
          for (const row of rowModel.flatRows) {
            row.columnFilters = {};
            row.columnFiltersMeta = {};
          }
          last = null;
          return rowModel;
        }

        const searched = needle === "" ? [] : searchedColumns(leafColumns);
        const probe = searchProbe(searched);
        const search = searched.length > 0 ? filter.recordSearch(searched.map((c) => c.id)) : null;
        const narrowing =
          last !== null &&
          last.rowModel === rowModel &&
          last.columnFilters === columnFilters &&
          last.filter === filterFn &&
          last.columns === leafColumns &&
          last.needle !== "" &&
          needle.includes(last.needle);
        // The rows outside the candidates failed a shorter term, so they fail this one too and
        // keep their tags.
        const candidates = narrowing ? last!.found : rowModel.rows;
        const found: Row<T>[] = [];
        const rows: Row<T>[] = [];
        const rowsById: Record<string, Row<T>> = {};
        for (const row of candidates) {
          const tags: Record<string, boolean> = {};
          let passes = true;
          for (const f of columnFilterList) {
            const ok = Boolean(f.fn(row, f.id, f.value, (meta) => (row.columnFiltersMeta[f.id] = meta)));
            tags[f.id] = ok;
            passes &&= ok;
          }
          if (search !== null) {
            const hit = search.matches(probe.at(row), needle);
            tags.__global__ = hit;
            if (hit) found.push(row);
            passes &&= hit;
          }
          row.columnFilters = tags;
          if (passes) {
            rows.push(row);
            rowsById[row.id] = row;
          }
        }
        last = searched.length > 0 ? { rowModel, columnFilters, filter: filterFn, columns: leafColumns, needle, found } : null;
        return { rows, flatRows: rows, rowsById };
      },
      getMemoOptions(table.options, "debugTable", "getFilteredRowModel", () => table._autoResetPageIndex()),
    );
  };
}
