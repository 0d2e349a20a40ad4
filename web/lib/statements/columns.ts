// A statement's header row and its columns, and the rows a sheet is read as.
import { cellText, type Cell } from "./cells";

export const headerText = (v: unknown): string =>
  cellText(v).trim().replace(/^"+|"+$/g, "").toLowerCase().replace(/\s+/g, " ");

export const isBlankRow = (row: readonly Cell[] | undefined): boolean =>
  !row || row.every((c) => c === null || c === undefined || (typeof c === "string" && c.trim() === ""));

export const COLUMN_NAMES = {
  date: ["date"],
  valueDate: ["value date"],
  type: ["transaction type", "transactiontype", "type", "dr/cr"],
  description: ["description", "narration", "details"],
  chequeNo: ["cheque no", "cheque", "chq no", "check no"],
  debit: ["debit", "withdrawal", "dr"],
  credit: ["credit", "deposit", "cr"],
  balance: ["balance", "running balance"],
  txnCode: ["transaction code", "txn code", "tran code"],
} as const;
export type Field = keyof typeof COLUMN_NAMES;
export type Columns = Record<Field, number>;

// Most rows name no column: only a row with a text mentioning the value date can be a header.
const VALUE_DATE = /value\s*date/i;

/** A row naming a statement's columns: value date, description, debit and credit. */
export function isHeaderRow(row: readonly Cell[]): boolean {
  if (!row.some((c) => typeof c === "string" && VALUE_DATE.test(c))) return false;
  const names = new Set(row.map(headerText));
  const any = (list: readonly string[]) => list.some((n) => names.has(n));
  return names.has("value date") && any(COLUMN_NAMES.description) && any(COLUMN_NAMES.debit) && any(COLUMN_NAMES.credit);
}

export function columnMap(row: readonly Cell[]): Columns {
  const texts = row.map(headerText);
  const map = {} as Columns;
  for (const field of Object.keys(COLUMN_NAMES) as Field[]) {
    map[field] = texts.findIndex((t) => (COLUMN_NAMES[field] as readonly string[]).includes(t));
  }
  return map;
}

// A sheet's rows by index (a list, or rows made as they are asked for); a blank row may be missing.
export interface SheetRows {
  readonly length: number;
  at(index: number): readonly Cell[] | undefined;
  // The sheet row (from 0) of index 0, when the rows do not start at the sheet's first row.
  readonly firstRow?: number;
  // The row's cells that a merge from an earlier row covers, by column as `at` counts them: the
  // merge's value in its first column, null in the others.
  merged?(index: number): ReadonlyMap<number, Cell> | undefined;
  // Whether the cell is the first of a merge spanning columns (a title written across the table).
  spans?(index: number, col: number): boolean;
  // Whether the sheet hides the row: a hidden row holds nothing.
  hidden?(index: number): boolean;
}
