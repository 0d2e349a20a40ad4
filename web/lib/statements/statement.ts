// What the page knows of a statement file without loading the spreadsheet reader.
import type { StatementLineInput } from "@/lib/server-api";

/** A sheet row with a date or an amount that gives no line, and why. */
export interface SkippedRow {
  // The row's number as the spreadsheet shows it (1 is the first row).
  row: number;
  reason: string;
}

export interface ParsedStatement {
  rows: StatementLineInput[];
  sourceFile: string;
  accountNumber: string | null;
  periodFrom: string;
  periodTo: string;
  // Rows that look like money lines but are not imported: the first ones, and how many in all.
  skipped: SkippedRow[];
  skippedCount: number;
  // Indexes into `rows` of the lines whose date lies outside the stated period.
  outsidePeriod: number[];
}

export function isStatementFileName(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith(".xlsx") || lower.endsWith(".xls");
}

/** A parsed statement without its lines (the page holds those as text). */
export type StatementSummary = Omit<ParsedStatement, "rows">;
