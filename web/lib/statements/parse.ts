// Reading a bank's statement export (.xlsx or .xls) into statement lines. Runs inside the parse
// worker; nothing here touches the page.
import * as XLSX from "@e965/xlsx";

import { isCompoundFile, workbookStream } from "./cfb-stream";
import type { Cell } from "./cells";
import { readDelimited } from "./delimited";
import { isHtmlPage, readHtmlTables } from "./html-tables";
import { coveredFromAbove, spanStarts, type CellRange } from "./merges";
import { readStatement, STATEMENT_ERRORS, type Block, type SheetRows } from "./sheet";
import type { ParsedStatement } from "./statement";
import { decodeText, looksLikeText } from "./text-file";
import { checkZip, MAX_UNZIPPED_BYTES, unzipChecked, type ZipEntry } from "./zip-check";

export { decimalMarkOf, readAmountText, readStatementAmount, readStatementDate, type Cell } from "./cells";
export { readDelimited } from "./delimited";
export { readHtmlTables } from "./html-tables";
export { headText, parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
export { isStatementFileName, StatementRefusal, type ParsedStatement, type SetAsideTable, type SkippedRow } from "./statement";
export { decodeText } from "./text-file";
export { checkZip, MAX_UNZIPPED_BYTES, type ZipEntry } from "./zip-check";

type Dense = Array<Array<XLSX.CellObject | undefined> | undefined>;
const valueOf = (cell: XLSX.CellObject | undefined): Cell => {
  const v = cell?.v;
  return v === undefined || cell?.t === "z" || cell?.t === "e" ? null : (v as Cell);
};

// Cells a merge from an earlier row covers, counted from the given first column.
function shifted(cols: Map<number, Cell> | undefined, firstCol: number): Map<number, Cell> | undefined {
  if (!cols || firstCol === 0) return cols;
  const out = new Map<number, Cell>();
  for (const [c, v] of cols) if (c >= firstCol) out.set(c - firstCol, v);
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
  const covered = coveredFromAbove(sheet["!merges"] ?? [], (r, c) => valueOf(dense[r]?.[c]), end);
  const spans = spanStarts(sheet["!merges"] ?? []);
  const info = sheet["!rows"];
  const hides = info !== undefined && info.some((r) => r?.hidden === true);
  return {
    length: Math.max(0, end - range.s.r),
    firstRow: range.s.r,
    at(index: number): Cell[] | undefined {
      const src = dense[range.s.r + index];
      if (index < 0 || !src) return undefined;
      const row: Cell[] = [];
      const last = Math.min(range.e.c, src.length - 1);
      for (let c = range.s.c; c <= last; c++) row.push(valueOf(src[c]));
      return row;
    },
    merged: covered.size === 0 ? undefined : (index: number) => shifted(covered.get(range.s.r + index), range.s.c),
    spans: spans && ((index: number, col: number) => spans(range.s.r + index, range.s.c + col)),
    hidden: hides ? (index: number) => info[range.s.r + index]?.hidden === true : undefined,
  };
}

// Rows held as a list, with the merges over them.
function listRows(rows: readonly Cell[][], merges: readonly CellRange[]): SheetRows {
  const covered = coveredFromAbove(merges, (r, c) => rows[r]?.[c] ?? null, rows.length);
  return {
    length: rows.length,
    at: (index: number) => rows[index],
    merged: covered.size === 0 ? undefined : (index: number) => covered.get(index),
    spans: spanStarts(merges),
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
      const k = partOf(index);
      return parts[k].at(index - starts[k]);
    },
    merged(index: number) {
      if (index < 0 || index >= length) return undefined;
      const k = partOf(index);
      return parts[k].merged?.(index - starts[k]);
    },
    hidden(index: number) {
      if (index < 0 || index >= length) return false;
      const k = partOf(index);
      return parts[k].hidden?.(index - starts[k]) ?? false;
    },
  };
  function partOf(index: number): number {
    let k = parts.length - 1;
    while (starts[k] > index) k--;
    return k;
  }
}

// The rows a statement is read from: a workbook's first sheet (an HTML page the reader was given
// anyway, its tables one under another).
function statementRows(wb: XLSX.WorkBook): SheetRows | null {
  const sheets = wb.SheetNames.map((name) => wb.Sheets[name]).filter((sheet) => sheet !== undefined);
  if (sheets.length === 0) return null;
  if (wb.bookType !== "html" || sheets.length === 1) return sheetRows(sheets[0]);
  return stackedRows(sheets.map((sheet) => sheetRows(sheet, true)));
}

// Raw values of the first sheet only: no formatted texts, number formats, styles, formulas or
// HTML are made, and later sheets are not read.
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
  // The reader tells hidden rows only with the styles, which cost time: read them where a sheet hides rows.
  const hides = entries.some((e, i) => /worksheets\/[^/]*\.xml$/i.test(e.path) && holds(contents[i], HIDDEN_ATTR));
  return reader.parse_zip(zip, { ...READ_OPTIONS, cellStyles: hides });
}

const HIDDEN_ATTR = new TextEncoder().encode(' hidden="');
// Whether the bytes hold the pattern.
function holds(bytes: Uint8Array, pattern: Uint8Array): boolean {
  for (let at = bytes.indexOf(pattern[0]); at >= 0; at = bytes.indexOf(pattern[0], at + 1)) {
    let k = 1;
    while (k < pattern.length && bytes[at + k] === pattern[k]) k++;
    if (k === pattern.length) return true;
  }
  return false;
}

interface Source {
  blocks: Block[];
  date1904: boolean;
}

function workbookSource(wb: XLSX.WorkBook): Source {
  const rows = statementRows(wb);
  if (!rows) throw new Error(STATEMENT_ERRORS.noSheets);
  const date1904 = Boolean((wb.Workbook?.WBProps as { date1904?: unknown } | undefined)?.date1904);
  return { blocks: [{ rows }], date1904 };
}

// A text file under a workbook's name, decoded here (see text-file.ts). An HTML page's tables and
// a CSV file are read here; other text workbooks (XML, SYLK) by the reader, given the text. Cells
// are kept as written, so that the date rule, not the reader's month-first guess, decides every
// date.
function textSource(bytes: Uint8Array): Source {
  const text = decodeText(bytes);
  if (isHtmlPage(text)) {
    const tables = readHtmlTables(text);
    if (tables.length === 0) throw new Error(STATEMENT_ERRORS.noSheets);
    // Its tables one under another, as a spreadsheet program shows the page, each with the text above it.
    return { blocks: tables.map((t) => ({ heading: t.heading, rows: listRows(t.rows, t.merges) })), date1904: false };
  }
  const start = text.trimStart();
  if (start.startsWith("<") || /^(ID;|TABLE\r?\n|\{\\rtf)/.test(start)) {
    return workbookSource(XLSX.read(text, { ...READ_OPTIONS, type: "string", raw: true }));
  }
  return { blocks: [{ rows: listRows(readDelimited(text), []) }], date1904: false };
}

// The workbook in a file: a zip is unpacked here and its contents handed to the reader; an old
// .xls is given as its bare workbook stream (see cfb-stream.ts), which the reader takes as bytes.
async function readSource(bytes: Uint8Array): Promise<Source> {
  const zip = checkZip(bytes);
  if (zip !== null && zip.unzipped > MAX_UNZIPPED_BYTES) {
    throw new Error(`The workbook unpacks to ${Math.round(zip.unzipped / 1048576)} MiB, more than a statement can hold`);
  }
  const contents = zip === null ? null : await unzipChecked(bytes, zip.entries);
  try {
    // A fresh copy of the options each time: the reader writes into the options it is given.
    if (zip !== null) return workbookSource(readUnzipped(zip.entries, contents!));
    const stream = workbookStream(bytes);
    if (stream) return workbookSource(XLSX.read(stream, { ...READ_OPTIONS, type: "buffer" }));
    if (!isCompoundFile(bytes) && looksLikeText(bytes)) return textSource(bytes);
    return workbookSource(XLSX.read(bytes, { ...READ_OPTIONS, raw: !isCompoundFile(bytes) }));
  } catch (err) {
    // The old-format reader throws bare texts.
    throw err instanceof Error ? err : new Error(String(err));
  }
}

/** The statement in a workbook's bytes; fails with a message the dialog shows. */
export async function parseBankStatement(bytes: Uint8Array, fileName: string): Promise<ParsedStatement> {
  // Only the rows are kept: the file's contents go as soon as the reader is done.
  const { blocks, date1904 } = await readSource(bytes);
  return readStatement(blocks, fileName, { date1904 });
}
