// What the page knows of a statement file without loading the spreadsheet reader.
import type { StatementLineInput } from "@/lib/server-api";

export interface ParsedStatement {
  rows: StatementLineInput[];
  sourceFile: string;
  accountNumber: string | null;
  periodFrom: string;
  periodTo: string;
}

export function isStatementFileName(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith(".xlsx") || lower.endsWith(".xls");
}

/** A parsed statement without its lines (the page holds those as text). */
export type StatementSummary = Omit<ParsedStatement, "rows">;
