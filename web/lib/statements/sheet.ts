// Finding the statement in a sheet's rows: the account, the header row and its columns, the
// lines below it and the period.
import type { StatementLineInput } from "@/lib/server-api";

import { cellText, readStatementAmount, readStatementDate, type Cell } from "./cells";
import type { ParsedStatement } from "./statement";

export const STATEMENT_ERRORS = {
  noSheets: "Excel file has no worksheets",
  noHeader: "Could not find the statement header row (expected Value Date, Description, Debit and Credit columns)",
  missingColumns: "Statement header is missing required columns (Date, Value Date, Description)",
  noRows: "No statement rows found in the file",
  noPeriod: "Could not find the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  badPeriod: "Could not parse the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  invertedPeriod: "Statement period is inverted (from-date is after to-date)",
} as const;

const headerText = (v: unknown): string =>
  cellText(v).trim().replace(/^"+|"+$/g, "").toLowerCase().replace(/\s+/g, " ");

const isBlankRow = (row: readonly Cell[] | undefined): boolean =>
  !row || row.every((c) => c === null || c === undefined || (typeof c === "string" && c.trim() === ""));

const HEAD_ROWS = 12;

const COLUMN_NAMES = {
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
type Field = keyof typeof COLUMN_NAMES;

function isHeaderRow(row: readonly Cell[]): boolean {
  const names = new Set(row.map(headerText));
  const any = (list: readonly string[]) => list.some((n) => names.has(n));
  return names.has("value date") && any(COLUMN_NAMES.description) && any(COLUMN_NAMES.debit) && any(COLUMN_NAMES.credit);
}

function columnMap(row: readonly Cell[]): Record<Field, number> {
  const texts = row.map(headerText);
  const map = {} as Record<Field, number>;
  for (const field of Object.keys(COLUMN_NAMES) as Field[]) {
    map[field] = texts.findIndex((t) => (COLUMN_NAMES[field] as readonly string[]).includes(t));
  }
  return map;
}

function chequeText(v: unknown): string | null {
  let t: string;
  if (v === null || v === undefined) return null;
  if (typeof v === "number") {
    if (!Number.isFinite(v)) return null;
    t = Math.trunc(v).toFixed(0);
    if (t === "-0") t = "0";
  } else {
    t = cellText(v).trim();
    if (t === "") return null;
  }
  const stripped = t.replace(/^0+/, "");
  return stripped === "" ? "0" : stripped;
}

function lineType(typeCell: unknown, debit: number | null, credit: number | null, hasTypeColumn: boolean): "Debit" | "Credit" | null {
  if (hasTypeColumn) {
    const t = cellText(typeCell).trim().toLowerCase();
    if (t.startsWith("debit") || t === "dr") return "Debit";
    if (t.startsWith("credit") || t === "cr") return "Credit";
  }
  const d = debit ?? 0;
  const c = credit ?? 0;
  if (d > 0 && !(c > 0)) return "Debit";
  if (c > 0 && !(d > 0)) return "Credit";
  return null;
}

const ACCOUNT = /Account\s*Number\s*:\s*(\S+)/i;
const PERIOD = /Period\s*(from)?\s*(\d{1,2}-[A-Za-z]{3}-\d{4})\s*to\s*(\d{1,2}-[A-Za-z]{3}-\d{4})/i;

// A sheet's rows by index (a list, or rows made as they are asked for); a blank row may be missing.
export interface SheetRows {
  readonly length: number;
  at(index: number): readonly Cell[] | undefined;
}

/** The statement in a sheet given as rows of cells (blank rows as empty or missing entries). */
export function parseStatementRows(rows: SheetRows, fileName: string): ParsedStatement {
  const head = Array.from({ length: Math.min(HEAD_ROWS, rows.length) }, (_, i) => rows.at(i) ?? []);

  let accountNumber: string | null = null;
  for (const row of head) {
    for (const c of row) {
      const m = ACCOUNT.exec(cellText(c));
      if (m) accountNumber = m[1];
    }
  }

  let headerAt = -1;
  for (let i = 0; i < rows.length; i++) {
    const row = rows.at(i);
    if (row && !isBlankRow(row) && isHeaderRow(row)) {
      headerAt = i;
      break;
    }
  }
  if (headerAt < 0) throw new Error(STATEMENT_ERRORS.noHeader);
  const col = columnMap(rows.at(headerAt)!);
  if (col.date < 0 || col.valueDate < 0 || col.description < 0) throw new Error(STATEMENT_ERRORS.missingColumns);
  const at = (row: readonly Cell[], i: number): Cell => (i < 0 ? null : (row[i] ?? null));

  // A statement's dates repeat from line to line: each cell value is read and written once.
  const days = new Map<Cell, string | null>();
  const day = (c: Cell): string | null => {
    let iso = days.get(c);
    if (iso === undefined) {
      iso = readStatementDate(c)?.toISOString() ?? null;
      if (typeof c === "number" || typeof c === "string") days.set(c, iso);
    }
    return iso;
  };

  const lines: StatementLineInput[] = [];
  for (let i = headerAt + 1; i < rows.length; i++) {
    const row = rows.at(i);
    if (isBlankRow(row)) break;
    const r = row!;
    const date = day(at(r, col.date));
    const valueDate = day(at(r, col.valueDate));
    if (!date || !valueDate) continue;
    const debit = col.debit < 0 ? null : readStatementAmount(at(r, col.debit));
    const credit = col.credit < 0 ? null : readStatementAmount(at(r, col.credit));
    const txnType = lineType(at(r, col.type), debit, credit, col.type >= 0);
    if (!txnType) continue;
    const description = cellText(at(r, col.description)).trim();
    if (description === "") continue;
    const code = col.txnCode < 0 ? "" : cellText(at(r, col.txnCode)).trim();
    lines.push({
      date,
      valueDate,
      txnType,
      description,
      chequeNo: col.chequeNo < 0 ? null : chequeText(at(r, col.chequeNo)),
      debit,
      credit,
      balance: col.balance < 0 ? null : readStatementAmount(at(r, col.balance)),
      txnCode: code === "" ? null : code,
    });
  }
  if (lines.length === 0) throw new Error(STATEMENT_ERRORS.noRows);

  const headText = head.map((row) => row.map(cellText).join(" ")).join("\n");
  const p = PERIOD.exec(headText);
  if (!p) throw new Error(STATEMENT_ERRORS.noPeriod);
  const from = readStatementDate(p[2]);
  const to = readStatementDate(p[3]);
  if (!from || !to) throw new Error(STATEMENT_ERRORS.badPeriod);
  if (from.getTime() > to.getTime()) throw new Error(STATEMENT_ERRORS.invertedPeriod);

  return { rows: lines, sourceFile: fileName, accountNumber, periodFrom: from.toISOString(), periodTo: to.toISOString() };
}
