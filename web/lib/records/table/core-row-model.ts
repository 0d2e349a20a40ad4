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

// What a row holds from the start: its record, its place and its id.
const OWN_FIELDS = new Set(["id", "index", "original", "depth", "parentId", "subRows"]);
// The filters' verdicts: empty until a filter writes them, so reading them builds nothing else.
const VERDICT_FIELDS = new Set(["columnFilters", "columnFiltersMeta"]);
const hasOwn = (o: object, key: string) => Object.prototype.hasOwnProperty.call(o, key);
const own = (row: object, key: string, value: unknown) => Object.defineProperty(row, key, { value, writable: true, enumerable: true, configurable: true });

/**
 * Rows of one table whose TanStack parts (a few dozen closures and caches each) are built the
 * first time one of them is used. Sorting, searching and paging a list read a row's record and
 * place alone, so of a long list only the rows drawn are built in full. A field set before that
 * (the filters' verdicts) stays the row's own.
 */
function lazyRows<T extends RowData>(table: Table<T>) {
  let shape: { keys: string[]; proto: object } | null = null;
  // The row leaves the stand-in parts for plain fields of its own: written, not defined one by
  // one, which is several times cheaper (in WebKit above all).
  const build = (row: Row<T>, keys: string[]) => {
    const full = createRow(table, row.id, row.original, row.index, row.depth, row.subRows, row.parentId) as unknown as Record<string, unknown>;
    Object.setPrototypeOf(row, Object.prototype);
    const fields = row as unknown as Record<string, unknown>;
    for (const key of keys) {
      if (!hasOwn(row, key)) fields[key] = full[key];
    }
  };
  const shapeOf = () => {
    if (shape) return shape;
    const keys = Object.keys(createRow(table, "", undefined as T, 0, 0)).filter((k) => !OWN_FIELDS.has(k));
    const proto = {};
    for (const key of keys) {
      const verdict = VERDICT_FIELDS.has(key);
      Object.defineProperty(proto, key, {
        configurable: true,
        get(this: Row<T>) {
          if (verdict) {
            const empty = {};
            own(this, key, empty);
            return empty;
          }
          build(this, keys);
          return (this as unknown as Record<string, unknown>)[key];
        },
        set(this: Row<T>, value: unknown) {
          own(this, key, value);
        },
      });
    }
    return (shape = { keys, proto });
  };
  return (id: string, original: T, index: number): Row<T> => {
    const row = Object.create(shapeOf().proto) as Row<T>;
    row.id = id;
    row.index = index;
    row.original = original;
    row.depth = 0;
    row.parentId = undefined;
    row.subRows = [];
    return row;
  };
}

/**
 * TanStack's core row model, but a record that is still the same object at the same place keeps
 * its row (with the values the row has read): a change to one record of a long list builds one
 * row, not one for every record; and a row's TanStack parts are built only once it is used.
 * Columns that read values otherwise build every row afresh; rows with sub-rows go to TanStack's
 * model.
 */
export function getRecordCoreRowModel<T extends RowData>(): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    const nested = getCoreRowModel<T>()(table);
    let built: Built<T> | null = null;
    const newRow = lazyRows(table);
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
          const row = before !== null && before.data[i] === original ? before.rows[i] : newRow(table._getRowId(original, i), original, i);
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
