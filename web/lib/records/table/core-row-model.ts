import { createRow, getCoreRowModel, getMemoOptions, memo, type Column, type Row, type RowData, type RowModel, type Table } from "@tanstack/react-table";

interface Built<T extends RowData> {
  data: readonly T[];
  columns: Column<T, unknown>[];
  rows: Row<T>[];
}

/**
 * TanStack's core row model, but a record that is still the same object at the same place keeps
 * its row (with the values the row has read): a change to one record of a long list builds one
 * row, not one for every record. New column definitions build every row afresh (moving columns
 * does not); rows with sub-rows go to TanStack's model.
 */
export function getRecordCoreRowModel<T extends RowData>(): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    const nested = getCoreRowModel<T>()(table);
    let built: Built<T> | null = null;
    return memo(
      () => [table.options.data],
      (data) => {
        if (table.options.getSubRows) {
          built = null;
          return nested();
        }
        // The definitions, not their order: a row's values are read by its columns' accessors.
        const columns = table.getAllFlatColumns();
        const before = built !== null && built.columns === columns ? built : null;
        const rows: Row<T>[] = new Array(data.length);
        const rowsById: Record<string, Row<T>> = {};
        for (let i = 0; i < data.length; i++) {
          const original = data[i];
          const row = before !== null && before.data[i] === original ? before.rows[i] : createRow(table, table._getRowId(original, i), original, i, 0);
          rows[i] = row;
          rowsById[row.id] = row;
        }
        built = { data, columns, rows };
        return { rows, flatRows: rows, rowsById };
      },
      getMemoOptions(table.options, "debugTable", "getRowModel", () => table._autoResetPageIndex()),
    );
  };
}
