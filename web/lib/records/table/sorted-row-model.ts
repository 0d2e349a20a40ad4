import { getMemoOptions, getSortedRowModel, memo, type Row, type RowData, type RowModel, type SortingFn, type Table } from "@tanstack/react-table";

interface SortColumn<T extends RowData> {
  id: string;
  desc: boolean;
  invert: boolean;
  sortUndefined: false | -1 | 1 | "first" | "last" | undefined;
  fn: SortingFn<T>;
}

// As TanStack orders two rows: each sort in turn, undefined values where the column puts them,
// then the rows' places in the data.
function comparator<T extends RowData>(sorts: SortColumn<T>[]) {
  return (a: Row<T>, b: Row<T>): number => {
    for (const s of sorts) {
      let order = 0;
      if (s.sortUndefined) {
        const aUndefined = a.getValue(s.id) === undefined;
        const bUndefined = b.getValue(s.id) === undefined;
        if (aUndefined || bUndefined) {
          if (s.sortUndefined === "first") return aUndefined ? -1 : 1;
          if (s.sortUndefined === "last") return aUndefined ? 1 : -1;
          order = aUndefined && bUndefined ? 0 : aUndefined ? s.sortUndefined : -s.sortUndefined;
        }
      }
      if (order === 0) order = s.fn(a, b, s.id);
      if (order !== 0) {
        if (s.desc) order *= -1;
        if (s.invert) order *= -1;
        return order;
      }
    }
    return a.index - b.index;
  };
}

/**
 * TanStack's sorted rows in TanStack's order, but the rows themselves are sorted rather than a
 * copy of each: copying every row object of a long list at every sort cost more than the sort.
 * Rows with sub-rows go to TanStack's model.
 */
export function getRecordSortedRowModel<T extends RowData>(): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    const nested = getSortedRowModel<T>()(table);
    return memo(
      () => [table.getState().sorting, table.getPreSortedRowModel()],
      (sorting, rowModel) => {
        if (rowModel.rows.length === 0 || !sorting?.length) return rowModel;
        if (rowModel.flatRows.length !== rowModel.rows.length) return nested();
        const sorts: SortColumn<T>[] = [];
        for (const entry of sorting) {
          const column = table.getColumn(entry.id);
          if (!column?.getCanSort()) continue;
          sorts.push({
            id: entry.id,
            desc: entry.desc ?? false,
            invert: Boolean(column.columnDef.invertSorting),
            sortUndefined: column.columnDef.sortUndefined,
            fn: column.getSortingFn(),
          });
        }
        const rows = rowModel.rows.slice().sort(comparator(sorts));
        return { rows, flatRows: rows, rowsById: rowModel.rowsById };
      },
      getMemoOptions(table.options, "debugTable", "getSortedRowModel", () => table._autoResetPageIndex()),
    );
  };
}
