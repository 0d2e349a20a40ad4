import { createRow, getCoreRowModel, getMemoOptions, memo, type Column, type Row, type RowData, type RowModel, type Table } from "@tanstack/react-table";

interface Built<T extends RowData> {
  data: readonly T[];
  accessors: unknown[];
  rows: Row<T>[];
}

// What a row's values are read with: each column's key, or its definition's own function. Columns
// built again from the same definitions, moved, or joined by one without values read the same.
function accessorsOf<T extends RowData>(columns: Column<T, unknown>[]): unknown[] {
  const out: unknown[] = [];
  for (const column of columns) {
    if (!column.accessorFn) continue;
    const def = column.columnDef as { accessorKey?: unknown; accessorFn?: unknown };
    out.push(column.id, def.accessorKey ?? def.accessorFn);
  }
  return out;
}

const sameList = (a: unknown[], b: unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/**
 * TanStack's core row model, but a record that is still the same object at the same place keeps
 * its row (with the values the row has read): a change to one record of a long list builds one
 * row, not one for every record. Columns that read values otherwise build every row afresh;
 * rows with sub-rows go to TanStack's model.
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
        const accessors = accessorsOf(table.getAllFlatColumns());
        const before = built !== null && sameList(built.accessors, accessors) ? built : null;
        const rows: Row<T>[] = new Array(data.length);
        const rowsById: Record<string, Row<T>> = {};
        for (let i = 0; i < data.length; i++) {
          const original = data[i];
          const row = before !== null && before.data[i] === original ? before.rows[i] : createRow(table, table._getRowId(original, i), original, i, 0);
          rows[i] = row;
          rowsById[row.id] = row;
        }
        built = { data, accessors, rows };
        return { rows, flatRows: rows, rowsById };
      },
      getMemoOptions(table.options, "debugTable", "getRowModel", () => table._autoResetPageIndex()),
    );
  };
}
