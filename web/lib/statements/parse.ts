// Reading a bank's statement export (.xlsx or .xls) into statement lines. Runs inside the parse
// worker; nothing here touches the page.
import * as XLSX from "@e965/xlsx";

import { isCompoundFile, workbookStream } from "./cfb-stream";
import type { Cell } from "./cells";
import { parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
import type { ParsedStatement } from "./statement";
import { checkZip, MAX_UNZIPPED_BYTES, unzipChecked, type ZipEntry } from "./zip-check";

export { readAmountText, readStatementAmount, readStatementDate, type Cell } from "./cells";
export { headText, parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
export { isStatementFileName, type ParsedStatement, type SkippedRow } from "./statement";
export { checkZip, MAX_UNZIPPED_BYTES, type ZipEntry } from "./zip-check";

// A merged cell holds its value in its first cell only: the rows under a merged date cell take
// its value in its first column (the merge's other columns stay empty, so a wide merge never
// fills a neighbouring column). Merges are looked at only where the sheet has rows, and past this
// many merged rows in all the sheet is refused rather than walked.
const MAX_MERGED_ROWS = 2_000_000;

type Dense = Array<Array<XLSX.CellObject | undefined> | undefined>;
const valueOf = (cell: XLSX.CellObject | undefined): Cell => {
  const v = cell?.v;
  return v === undefined || cell?.t === "z" || cell?.t === "e" ? null : (v as Cell);
};

// Per sheet row, the merged columns it takes a value into: [column, value] pairs.
function mergedValues(sheet: XLSX.WorkSheet, dense: Dense, rows: number): Map<number, [number, Cell][]> {
  const out = new Map<number, [number, Cell][]>();
  let budget = MAX_MERGED_ROWS;
  for (const m of sheet["!merges"] ?? []) {
    const value = valueOf(dense[m.s.r]?.[m.s.c]);
    if (value === null) continue;
    const last = Math.min(m.e.r, rows - 1);
    budget -= Math.max(0, last - m.s.r);
    if (budget < 0) throw new Error("The sheet has more merged cells than a statement can hold");
    for (let r = m.s.r + 1; r <= last; r++) {
      let list = out.get(r);
      if (!list) out.set(r, (list = []));
      list.push([m.s.c, value]);
    }
  }
  return out;
}

// The sheet's cells as rows of values (errors and stubs as empty), its missing rows as holes;
// each row is made when the parser asks for it, so the sheet is never copied whole. Rows and
// cells stop where the sheet's data stops: a damaged file can declare a range of millions of
// empty cells, and walking it would keep the parse going for minutes. From the origin, rows and
// cells start at the sheet's first row and column even when those are empty, so that sheets
// stacked one under another keep their columns in line.
function sheetRows(sheet: XLSX.WorkSheet, fromOrigin = false): SheetRows {
  const ref = sheet["!ref"];
  if (!ref) return [];
  const range = XLSX.utils.decode_range(ref);
  if (fromOrigin) range.s = { r: 0, c: 0 };
  const dense = (sheet as { "!data"?: Dense })["!data"] ?? [];
  const end = Math.min(range.e.r + 1, dense.length);
  const merged = mergedValues(sheet, dense, end);
  return {
    length: Math.max(0, end - range.s.r),
    firstRow: range.s.r,
    at(index: number): Cell[] | undefined {
      const src = dense[range.s.r + index];
      const fill = merged.get(range.s.r + index);
      if (index < 0 || (!src && !fill)) return undefined;
      const row: Cell[] = [];
      const last = Math.min(range.e.c, (src?.length ?? 0) - 1);
      for (let c = range.s.c; c <= last; c++) row.push(valueOf(src![c]));
      for (const [c, value] of fill ?? []) {
        if (c < range.s.c || c > range.e.c) continue;
        while (row.length <= c - range.s.c) row.push(null);
        if (row[c - range.s.c] === null) row[c - range.s.c] = value;
      }
      return row;
    },
  };
}

// Several sheets as one, each under the one before it, rows counted from the first sheet's top.
function stackedRows(parts: readonly SheetRows[]): SheetRows {
  const starts: number[] = [];
  let length = 0;
  for (const part of parts) {
    starts.push(length);
    length += part.length;
  }
  return {
    length,
    at(index: number) {
      if (index < 0 || index >= length) return undefined;
      let k = parts.length - 1;
      while (starts[k] > index) k--;
      return parts[k].at(index - starts[k]);
    },
  };
}

// The rows a statement is read from. A workbook's first sheet; but a bank's ".xls" that is an
// HTML page holds its account and period, its header and its lines in tables of their own (the
// lines at times split over several), which the reader makes one sheet each: the page's tables
// are read one under another, as a spreadsheet program shows such a page, so no line is lost.
function statementRows(wb: XLSX.WorkBook): SheetRows | null {
  const sheets = wb.SheetNames.map((name) => wb.Sheets[name]).filter((sheet) => sheet !== undefined);
  if (sheets.length === 0) return null;
  if (wb.bookType !== "html" || sheets.length === 1) return sheetRows(sheets[0]);
  return stackedRows(sheets.map((sheet) => sheetRows(sheet, true)));
}

// Raw values of the first sheet only: no formatted texts, number formats, styles, formulas or
// HTML are made, and later sheets are not read (an HTML page's tables are, whatever this says).
const READ_OPTIONS: XLSX.ParsingOptions = {
  type: "array",
  cellDates: false,
  dense: true,
  cellText: false,
  cellNF: false,
  cellHTML: false,
  cellFormula: false,
  cellStyles: false,
  sheetStubs: false,
  bookVBA: false,
  WTF: false,
  sheets: 0,
};

// The reader past its own zip step (whose inflater is slow and may not end on damaged data):
// given the contents unpacked here, in its container, each under the name it would give it.
const reader = XLSX as unknown as { parse_zip(zip: unknown, options: XLSX.ParsingOptions): XLSX.WorkBook };
function readUnzipped(entries: ZipEntry[], contents: Uint8Array[]): XLSX.WorkBook {
  const zip = XLSX.CFB.utils.cfb_new();
  entries.forEach((e, i) => XLSX.CFB.utils.cfb_add(zip, e.path, contents[i], { unsafe: true }));
  return reader.parse_zip(zip, { ...READ_OPTIONS });
}

// The workbook in a file: a zip is unpacked here and its contents handed to the reader; an old
// .xls is given as its bare workbook stream (see cfb-stream.ts), which the reader takes as bytes.
async function readWorkbook(bytes: Uint8Array): Promise<XLSX.WorkBook> {
  const zip = checkZip(bytes);
  if (zip !== null && zip.unzipped > MAX_UNZIPPED_BYTES) {
    throw new Error(`The workbook unpacks to ${Math.round(zip.unzipped / 1048576)} MiB, more than a statement can hold`);
  }
  const contents = zip === null ? null : await unzipChecked(bytes, zip.entries);
  try {
    // A fresh copy of the options each time: the reader writes into the options it is given.
    if (zip !== null) return readUnzipped(zip.entries, contents!);
    const stream = workbookStream(bytes);
    if (stream) return XLSX.read(stream, { ...READ_OPTIONS, type: "buffer" });
    // Neither zip nor compound file: a text file (CSV, an HTML table, ...) under a workbook's
    // name. Its cells are kept as written, so that the date rule, not the reader's month-first
    // guess, decides every date.
    return XLSX.read(bytes, { ...READ_OPTIONS, raw: !isCompoundFile(bytes) });
  } catch (err) {
    // The old-format reader throws bare texts.
    throw err instanceof Error ? err : new Error(String(err));
  }
}

/** The statement in a workbook's bytes; fails with a message the dialog shows. */
export async function parseBankStatement(bytes: Uint8Array, fileName: string): Promise<ParsedStatement> {
  // Only the workbook is kept: the file's contents go as soon as the reader is done.
  const wb = await readWorkbook(bytes);
  const rows = statementRows(wb);
  if (!rows) throw new Error(STATEMENT_ERRORS.noSheets);
  const date1904 = Boolean((wb.Workbook?.WBProps as { date1904?: unknown } | undefined)?.date1904);
  return parseStatementRows(rows, fileName, { date1904 });
}
