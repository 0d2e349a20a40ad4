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
// would keep a copy of every searched value of every row.
function searchProbe<T extends RowData>(table: Table<T>) {
  const probe = {
    original: undefined as T | undefined,
    index: 0,
    getValue: (id: string) => table.getColumn(id)?.accessorFn?.(probe.original as T, probe.index),
    at(row: Row<T>) {
      probe.original = row.original;
      probe.index = row.index;
    },
  };
  return probe;
}

const SLICE_MS = 10;

// The records whose texts are built, per filter and set of searched columns: a change to one
// record starts the building again, and it passes the others over with one look each.
const built = new WeakMap<object, { columns: string; records: WeakSet<object> }>();

function builtRecords(filter: object, columns: string[]): WeakSet<object> {
  const key = columns.join("\u0000");
  let entry = built.get(filter);
  if (!entry || entry.columns !== key) built.set(filter, (entry = { columns: key, records: new WeakSet() }));
  return entry.records;
}

/**
 * Builds the search texts of every row a slice at a time while the window is idle, so that the
 * first search after the rows show finds them ready. Returns what stops it.
 */
export function prepareSearchTexts<T extends RowData>(table: Table<T>): () => void {
  const filter = table.getGlobalFilterFn() as Partial<GlobalFilter> | undefined;
  const cellText = filter?.cellText;
  if (!cellText) return () => {};
  const rows = table.getPreFilteredRowModel().rows;
  const columns = searchedColumns(table.getAllLeafColumns()).map((c) => c.id);
  const probe = searchProbe(table);
  const done = builtRecords(filter, columns);
  let next = 0;
  // A message comes back at once, where a chain of timeouts waits some milliseconds each.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const end = performance.now() + SLICE_MS;
    while (next < rows.length && performance.now() < end) {
      const stop = Math.min(rows.length, next + 100);
      for (; next < stop; next++) {
        const record = rows[next].original;
        if (typeof record === "object" && record !== null) {
          if (done.has(record)) continue;
          done.add(record);
        }
        probe.at(rows[next]);
        for (const id of columns) cellText(probe, id);
      }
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
        if (rowModel.flatRows.length !== rowModel.rows.length || !filter?.cellText || !filter.resolveFilterValue) {
          last = null;
          return nested();
        }
        const cellText = filter.cellText;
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
        const probe = searchProbe(table);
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
          if (searched.length > 0) {
            let hit = false;
            probe.at(row);
            for (let i = 0; i < searched.length && !hit; i++) {
              const text = cellText(probe, searched[i].id);
              hit = text !== "" && text.includes(needle);
            }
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
