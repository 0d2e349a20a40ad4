// What the page knows of a statement file without loading the spreadsheet reader.
import type { StatementLineInput } from "@/lib/server-api";

/** A sheet row with a date or an amount that gives no line, and why. */
export interface SkippedRow {
  // The row's number as the spreadsheet shows it (1 is the first row).
  row: number;
  reason: string;
}

/** A table of the file that is not the statement's lines and is left out: its heading and rows. */
export interface SetAsideTable {
  heading: string;
  rows: number;
}

/**
 * A row listed, not imported, whose amount the bank's running balance carries (a credit below
 * zero): it stands before line `before`.
 */
export interface ListedAmount extends Pick<StatementLineInput, "date" | "debit" | "credit" | "balance"> {
  row: number;
  before: number;
}

/** A section of the file: rows between blank rows, titles, account rows and headers. */
export interface StatementSection {
  title: string; // the heading that titles it ("" when none)
  rowCount: number; // the file's rows in it
  lines: StatementLineInput[]; // its rows read as lines (empty where it has no header columns)
  taken: boolean; // its lines are the statement's as the file reads
  reason?: string; // why it is left out, as the preview says it
  ask?: boolean; // left out as the file does not say whether its lines are posted: the user decides
}

export interface ParsedStatement {
  rows: StatementLineInput[];
  // Every section of the file in file order, with the lines read from it; `rows` is the lines of the taken ones.
  sections: StatementSection[];
  sourceFile: string;
  accountNumber: string | null;
  periodFrom: string;
  periodTo: string;
  // Rows that look like money lines but are not imported: the first ones, and how many in all.
  skipped: SkippedRow[];
  skippedCount: number;
  // Indexes into `rows` of the lines whose date lies outside the stated period.
  outsidePeriod: number[];
  // Tables of the file left out as not the statement's lines (pending transactions, a summary).
  setAside: SetAsideTable[];
  listedAmounts: ListedAmount[];
}

/** A file refused: the message, and the rows not imported that led to it. */
export class StatementRefusal extends Error {
  constructor(
    message: string,
    readonly skipped: SkippedRow[],
    readonly skippedCount: number,
  ) {
    super(message);
    this.name = "StatementRefusal";
  }
}

export function isStatementFileName(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith(".xlsx") || lower.endsWith(".xls");
}

/** A section as the page knows it: how many lines it gives (those of a taken one are the statement's). */
export type SectionSummary = Omit<StatementSection, "lines"> & { lineCount: number };

/** A parsed statement without its lines (the page holds those as text). */
export type StatementSummary = Omit<ParsedStatement, "rows" | "sections"> & { sections: SectionSummary[] };
