// Column widths the record table starts with when no saved widths are given.
import type { ColumnType } from "@/lib/records/search";

export type ColumnSizing = Record<string, number>;

/** The width a column starts with, by its id (in lower case) and its display type. */
export function defaultColumnWidth(id: string, type?: ColumnType | string): number {
  const key = id.toLowerCase();
  if (key === "slno" || key === "sl.no") return 60;
  if (type === "date" || key.includes("date")) return 130;
  if (type === "number" || key.includes("amount")) return 120;
  if (key === "select") return 40;
  if (key === "docs") return 200;
  return 150;
}

export interface SizedColumn {
  id: string;
  type?: ColumnType | string;
}

/** Saved widths when there are any; otherwise the defaults of the page's columns. */
export function initialColumnSizing(columns: readonly SizedColumn[], saved?: ColumnSizing): ColumnSizing {
  if (saved && Object.keys(saved).length > 0) return { ...saved };
  return Object.fromEntries(columns.map((c) => [c.id, defaultColumnWidth(c.id, c.type)]));
}

/** A width kept within a column's limits. */
export function clampWidth(width: number, min?: number, max?: number): number {
  let w = width;
  if (min !== undefined) w = Math.max(min, w);
  if (max !== undefined) w = Math.min(max, w);
  return w;
}
