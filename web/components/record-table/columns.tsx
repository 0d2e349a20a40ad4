"use client";

import type { Table } from "@tanstack/react-table";

import { Checkbox } from "@/components/ui/checkbox";
import { columnValueFilter, type ColumnTypeConfig, type ColumnTypeSetting } from "@/lib/records/search";

import type { RecordColumnDef, TableRecord } from "./types";

/** A page column's id: its `id`, else its `accessorKey`. */
export function columnIdOf<T extends TableRecord>(def: RecordColumnDef<T>): string {
  const d = def as { id?: string; accessorKey?: string };
  return String(d.id ?? d.accessorKey ?? "");
}

function SelectAllHeader<T>({ table }: { table: Table<T> }) {
  const all = table.getIsAllPageRowsSelected();
  const some = table.getIsSomePageRowsSelected();
  return (
    <span className="flex justify-center">
      <Checkbox aria-label="Select all" checked={all ? true : some ? "indeterminate" : false} onCheckedChange={(v) => table.toggleAllPageRowsSelected(v === true)} />
    </span>
  );
}

export interface BuildOptions<T extends TableRecord> {
  allowedColumns?: readonly string[];
  withSelection: boolean;
  getDocuments?: (record: T) => unknown;
}

/**
 * The table's columns: the page's (limited to the allowed ones), a documents column when the page
 * has none (always last of the data columns), the selection column when offered and the actions.
 */
const documentsOf = (r: TableRecord) => r.documents;

export function buildTableColumns<T extends TableRecord>(pageColumns: RecordColumnDef<T>[], options: BuildOptions<T>): RecordColumnDef<T>[] {
  const allowed = options.allowedColumns ? new Set([...options.allowedColumns, "select", "docs"]) : undefined;
  const data = pageColumns
    .filter((c) => !allowed || allowed.has(columnIdOf(c)))
    .map((c) => ({ filterFn: columnValueFilter, ...c }) as RecordColumnDef<T>);
  let docs = data.find((c) => columnIdOf(c) === "docs");
  if (!docs) {
    docs = {
      id: "docs",
      header: "Docs",
      minSize: 200,
      maxSize: 300,
      // One function while the page's stays the same: the rows' values stay valid with it.
      accessorFn: options.getDocuments ?? documentsOf,
      enableGlobalFilter: false,
      enableSorting: false,
      meta: { type: "docs" },
    } as RecordColumnDef<T>;
  }
  const columns: RecordColumnDef<T>[] = [];
  if (options.withSelection) {
    columns.push({
      id: "select",
      size: 40,
      minSize: 40,
      maxSize: 40,
      enableResizing: false,
      enableSorting: false,
      enableGlobalFilter: false,
      header: ({ table }) => <SelectAllHeader table={table} />,
    });
  }
  columns.push(...data.filter((c) => c !== docs), docs);
  columns.push({ id: "actions", size: 60, minSize: 40, maxSize: 80, enableResizing: false, enableSorting: false, enableGlobalFilter: false, header: "" });
  return columns;
}

/** Column types at start: the saved ones, else each page column's `meta` type and format. */
export function initialColumnTypes<T extends TableRecord>(pageColumns: RecordColumnDef<T>[], saved?: ColumnTypeConfig): ColumnTypeConfig {
  if (saved && Object.keys(saved).length > 0) return { ...saved };
  const types: ColumnTypeConfig = { select: "checkbox", docs: "docs" };
  for (const c of pageColumns) {
    const id = columnIdOf(c);
    const meta = c.meta;
    types[id] = meta?.type ? (meta.format ? { type: meta.type, format: meta.format } : meta.type) : id === "docs" ? "docs" : "text";
  }
  return types;
}

/** A column's effective type: its entry, else its `meta` type (with format), else text. */
export function effectiveSetting(types: ColumnTypeConfig, id: string, meta?: { type?: string; format?: string }): ColumnTypeSetting {
  const entry = types[id];
  if (typeof entry === "string") return { type: entry };
  if (entry) return entry;
  if (meta?.type) return { type: meta.type as ColumnTypeSetting["type"], format: meta.format };
  return { type: "text" };
}

/** What the search reads: the entries plus the `meta` types of columns without one. */
export function searchTypes<T extends TableRecord>(types: ColumnTypeConfig, columns: RecordColumnDef<T>[]): ColumnTypeConfig {
  const out: ColumnTypeConfig = { ...types };
  for (const c of columns) {
    const id = columnIdOf(c);
    if (out[id] === undefined && c.meta?.type) out[id] = { type: c.meta.type, format: c.meta.format };
  }
  return out;
}
