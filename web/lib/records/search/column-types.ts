import type { DateFormatPattern } from "@/lib/format";

export type ColumnType = "text" | "number" | "date" | "select" | "checkbox" | "docs";

export type NumberFormat = "raw" | "decimal" | "separator" | "decimal-separator";

export interface ColumnTypeSetting {
  type: ColumnType;
  /** A number format for "number" columns, a date pattern for "date" columns. */
  format?: NumberFormat | DateFormatPattern | string;
}

/** Per column id: a bare type or a type with its display format. */
export type ColumnTypeConfig = Record<string, ColumnType | ColumnTypeSetting | undefined>;

/** The column's setting in one shape; a column without one is plain text. */
export function columnSetting(config: ColumnTypeConfig | undefined, columnId: string): ColumnTypeSetting | undefined {
  const entry = config?.[columnId];
  if (entry === undefined) return undefined;
  return typeof entry === "string" ? { type: entry } : entry;
}
