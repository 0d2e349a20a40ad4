import { getFilteredRowModel, getMemoOptions, memo, type Column, type Row, type RowData, type RowModel, type Table } from "@tanstack/react-table";

import type { GlobalFilter, RecordSearch, SearchRows } from "@/lib/records/search";

interface LastSearch<T extends RowData> {
  rowModel: RowModel<T>;
  columnFilters: unknown;
  filter: unknown;
  columns: Column<T, unknown>[];
  needle: string;
  /** The places of the rows that held the needle, whatever the column filters said of them. */
  found: number[];
}

const searchedColumns = <T extends RowData>(columns: Column<T, unknown>[]) => columns.filter((c) => c.getCanGlobalFilter() && c.accessorFn);

// The search reads each record's values straight from the columns: a row's own value cache
// would keep a copy of every searched value of every row. The columns' readers are looked up once,
// not once per cell.
function searchRows<T extends RowData>(rows: Row<T>[], columns: Column<T, unknown>[]): SearchRows {
  const readers = new Map(columns.map((c) => [c.id, c.accessorFn!]));
  const probe = {
    original: undefined as T | undefined,
    index: 0,
    getValue: (id: string) => readers.get(id)?.(probe.original as T, probe.index),
  };
  return {
    list: rows,
    at(i) {
      probe.original = rows[i].original;
      probe.index = rows[i].index;
      return probe;
    },
    column(id) {
      const read = readers.get(id);
      return (i) => read?.(rows[i].original, rows[i].index);
    },
  };
}

const SLICE_MS = 10;

const hasOwn = (o: object, key: string) => Object.prototype.hasOwnProperty.call(o, key);

// A row's verdicts when the table search is the only filter, shared by every row.
const HIT: Record<string, boolean> = Object.freeze({ __global__: true });
const MISS: Record<string, boolean> = Object.freeze({ __global__: false });

/**
 * Builds the search texts of every row a slice at a time while the window is idle, so that the
 * first search after the rows show finds them ready. Returns what stops it.
 */
export function prepareSearchTexts<T extends RowData>(table: Table<T>): () => void {
  const filter = table.getGlobalFilterFn() as Partial<GlobalFilter> | undefined;
  if (!filter?.recordSearch) return () => {};
  const recordSearch = filter.recordSearch;
  // The columns searched are found in the first slice too (which reads values down the rows),
  // not as the table commits.
  let prepared: { search: RecordSearch; rows: SearchRows } | null = null;
  const prepare = () => {
    const columns = searchedColumns(table.getAllLeafColumns());
    return { search: recordSearch(columns.map((c) => c.id)), rows: searchRows(table.getPreFilteredRowModel().rows, columns) };
  };
  // A message comes back at once, where a chain of timeouts waits some milliseconds each.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const end = performance.now() + SLICE_MS;
    const { search, rows } = (prepared ??= prepare());
    let more = true;
    while (more && performance.now() < end) more = search.prepareNext(rows);
    if (more) channel.port2.postMessage(null);
    else channel.port1.close();
  };
  channel.port2.postMessage(null);
  return () => channel.port1.close();
}

/**
 * The grid's filtered rows, as TanStack's own model gives them (each row tagged with each filter's
 * verdict, which the column facets read), but with the table search done on the texts the
 * global filter keeps for blocks of rows, and a longer term looked for only among the rows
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
          // A row of the record rows that no filter has tagged reads empty verdicts already.
          for (const row of rowModel.flatRows) {
            if (hasOwn(row, "columnFilters")) row.columnFilters = {};
            if (hasOwn(row, "columnFiltersMeta")) row.columnFiltersMeta = {};
          }
          last = null;
          return rowModel;
        }

        const searched = needle === "" ? [] : searchedColumns(leafColumns);
        const search = searched.length > 0 ? filter.recordSearch(searched.map((c) => c.id)) : null;
        const hits = search !== null ? search.find(searchRows(rowModel.rows, searched), needle) : null;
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
        const candidates = narrowing ? last!.found : null;
        const found: number[] = [];
        const rows: Row<T>[] = [];
        const rowsById: Record<string, Row<T>> = {};
        const count = candidates !== null ? candidates.length : rowModel.rows.length;
        for (let c = 0; c < count; c++) {
          const place = candidates !== null ? candidates[c] : c;
          const row = rowModel.rows[place];
          let passes = true;
          let tags: Record<string, boolean>;
          if (columnFilterList.length === 0 && hits !== null) {
            // The search alone: every row shares one of two verdicts rather than a new one each.
            passes = hits[place] === 1;
            tags = passes ? HIT : MISS;
            if (passes) found.push(place);
          } else {
            tags = {};
            for (const f of columnFilterList) {
              const ok = Boolean(f.fn(row, f.id, f.value, (meta) => (row.columnFiltersMeta[f.id] = meta)));
              tags[f.id] = ok;
              passes &&= ok;
            }
            if (hits !== null) {
              const hit = hits[place] === 1;
              tags.__global__ = hit;
              if (hit) found.push(place);
              passes &&= hit;
            }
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
