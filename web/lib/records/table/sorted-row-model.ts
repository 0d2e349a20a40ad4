import { getMemoOptions, getSortedRowModel, memo, sortingFns, type Column, type Row, type RowData, type RowModel, type SortingFn, type SortingState, type Table } from "@tanstack/react-table";

import { alphanumericKey, alphanumericSort, compareAlphanumericParts } from "./alphanumeric-sort";

type Compare = (a: unknown, b: unknown) => number;
type Parts = Parameters<typeof compareAlphanumericParts>[0];
type SortUndefined = false | -1 | 1 | "first" | "last" | undefined;

interface SortColumn<T extends RowData> {
  id: string;
  desc: boolean;
  invert: boolean;
  sortUndefined: SortUndefined;
  /** Each row's value, in the rows' order. */
  values: unknown[];
  /** Each row's sort key, when the order is one of values: read once per row, not per comparison. */
  keys: unknown[] | null;
  compareKeys: Compare | null;
  fn: SortingFn<T>;
}

const compareBasic = (a: unknown, b: unknown) => (a === b ? 0 : (a as number) > (b as number) ? 1 : -1);
const compareDates = (a: unknown, b: unknown) => ((a as number) > (b as number) ? 1 : (a as number) < (b as number) ? -1 : 0);
// As TanStack reads a value for its text orders.
const textOf = (a: unknown): string => (typeof a === "number" ? (Number.isFinite(a) ? String(a) : "") : typeof a === "string" ? a : "");

// TanStack's own orders and the record table's alphanumeric, as a key per value and a comparison
// of keys: the same order, with the key (a lowered text, a split text) made once per row.
const compareParts: Compare = (a, b) => compareAlphanumericParts(a as Parts, b as Parts);
const KEYED = new Map<unknown, { key: ((v: unknown) => unknown) | null; compare: Compare }>([
  [sortingFns.basic, { key: null, compare: compareBasic }],
  [sortingFns.datetime, { key: null, compare: compareDates }],
  [sortingFns.text, { key: (v) => textOf(v).toLowerCase(), compare: compareBasic }],
  [sortingFns.textCaseSensitive, { key: textOf, compare: compareBasic }],
  [sortingFns.alphanumeric, { key: alphanumericKey, compare: compareParts }],
  [alphanumericSort, { key: alphanumericKey, compare: compareParts }],
]);

// As TanStack orders two rows (by their places in `rows`): each sort in turn, undefined values
// where the column puts them, then the rows' places in the data.
function comparator<T extends RowData>(rows: Row<T>[], sorts: SortColumn<T>[]) {
  return (i: number, j: number): number => {
    for (const s of sorts) {
      let order = 0;
      if (s.sortUndefined) {
        const aUndefined = s.values[i] === undefined;
        const bUndefined = s.values[j] === undefined;
        if (aUndefined || bUndefined) {
          if (s.sortUndefined === "first") return aUndefined ? -1 : 1;
          if (s.sortUndefined === "last") return aUndefined ? 1 : -1;
          order = aUndefined && bUndefined ? 0 : aUndefined ? s.sortUndefined : -s.sortUndefined;
        }
      }
      if (order === 0) order = s.compareKeys ? s.compareKeys(s.keys![i], s.keys![j]) : s.fn(rows[i], rows[j], s.id);
      if (order !== 0) {
        if (s.desc) order *= -1;
        if (s.invert) order *= -1;
        return order;
      }
    }
    return rows[i].index - rows[j].index;
  };
}

interface LastSort<T extends RowData> {
  sorting: SortingState;
  rows: Row<T>[];
  sorts: SortColumn<T>[];
  order: number[];
}

// Past this many rows changed in place, the rows are sorted again rather than checked.
const FEW_CHANGED = 64;

// A row object still at its place shows the same record there (the core rows keep it only so):
// its value and key are the ones read last time.
function readSort<T extends RowData>(rows: Row<T>[], column: Column<T, unknown>, entry: SortingState[number], before: LastSort<T> | null): SortColumn<T> {
  const read = column.accessorFn;
  const kept = before?.sorts.find((s) => s.id === entry.id);
  const same = (i: number) => kept !== undefined && before!.rows[i] === rows[i];
  const values = rows.map((row, i) => (same(i) ? kept!.values[i] : read ? read(row.original, row.index) : undefined));
  const fn = sortingFnOf(column, values);
  const keyed = KEYED.get(fn);
  const keptKeys = kept?.fn === fn ? kept.keys : null;
  const keys = keyed ? (keyed.key ? values.map((v, i) => (keptKeys && same(i) ? keptKeys[i] : keyed.key!(v))) : values) : null;
  return {
    id: entry.id,
    desc: entry.desc ?? false,
    invert: Boolean(column.columnDef.invertSorting),
    sortUndefined: column.columnDef.sortUndefined,
    values,
    keys,
    compareKeys: keyed?.compare ?? null,
    fn,
  };
}

// The last order still holds when the same rows are sorted the same way and the few rows changed
// in place compare, by every sort, as equal to what was at their places before: the order of two
// rows then depends on nothing that changed.
function keptOrder<T extends RowData>(before: LastSort<T> | null, sorting: SortingState, rows: Row<T>[], sorts: SortColumn<T>[]): number[] | null {
  if (!before || before.sorting !== sorting || before.rows.length !== rows.length || before.sorts.length !== sorts.length) return null;
  let changed = 0;
  for (let i = 0; i < rows.length; i++) {
    if (before.rows[i] === rows[i]) continue;
    if (++changed > FEW_CHANGED || rows[i].index !== before.rows[i].index) return null;
    for (let k = 0; k < sorts.length; k++) {
      const now = sorts[k];
      const was = before.sorts[k];
      if (now.id !== was.id || now.fn !== was.fn || !now.compareKeys || !was.keys) return null;
      if ((now.values[i] === undefined) !== (was.values[i] === undefined)) return null;
      if (now.compareKeys(now.keys![i], was.keys[i]) !== 0) return null;
    }
  }
  return before.order;
}

/**
 * TanStack's sorted rows in TanStack's order, but without a copy of every row object, with each
 * row's value read once per sort (not twice per comparison, nor kept in every row) and, for the
 * orders of values, the compared key made once per row. A change to a few records that moves
 * none of them keeps the last order and the other rows' keys. Rows with sub-rows go to TanStack's
 * model.
 */
export function getRecordSortedRowModel<T extends RowData>(): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    const nested = getSortedRowModel<T>()(table);
    let last: LastSort<T> | null = null;
    return memo(
      () => [table.getState().sorting, table.getPreSortedRowModel()],
      (sorting, rowModel) => {
        const before = last;
        last = null;
        if (rowModel.rows.length === 0 || !sorting?.length) return rowModel;
        if (rowModel.flatRows.length !== rowModel.rows.length) return nested();
        const rows = rowModel.rows;
        const sorts: SortColumn<T>[] = [];
        for (const entry of sorting) {
          const column = table.getColumn(entry.id);
          if (column?.getCanSort()) sorts.push(readSort(rows, column, entry, before?.sorting === sorting ? before : null));
        }
        const order = keptOrder(before, sorting, rows, sorts) ?? rows.map((_, i) => i).sort(comparator(rows, sorts));
        last = { sorting, rows, sorts, order };
        const sorted = order.map((i) => rows[i]);
        return { rows: sorted, flatRows: sorted, rowsById: rowModel.rowsById };
      },
      getMemoOptions(table.options, "debugTable", "getSortedRowModel", () => table._autoResetPageIndex()),
    );
  };
}

// The column's order as TanStack picks it; for "auto", from the values already read (TanStack
// looks at the rows after the first ten) rather than reading each row's value again.
function sortingFnOf<T extends RowData>(column: Column<T, unknown>, values: unknown[]): SortingFn<T> {
  const def = column.columnDef.sortingFn;
  if (def !== undefined && def !== "auto") return column.getSortingFn();
  let isString = false;
  for (let i = 10; i < values.length; i++) {
    const value = values[i];
    if (Object.prototype.toString.call(value) === "[object Date]") return sortingFns.datetime;
    if (typeof value === "string") {
      isString = true;
      if (value.split(/([0-9]+)/gm).length > 1) return sortingFns.alphanumeric;
    }
  }
  return isString ? sortingFns.text : sortingFns.basic;
}
