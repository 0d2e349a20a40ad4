// Reading a bank's statement export (.xlsx or .xls) into statement lines. Runs inside the parse
// worker; nothing here touches the page.
import * as XLSX from "@e965/xlsx";

import { workbookStream } from "./cfb-stream";
import type { Cell } from "./cells";
import { parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
import type { ParsedStatement } from "./statement";
import { checkZip, MAX_UNZIPPED_BYTES, unzipChecked, type ZipEntry } from "./zip-check";

export { readStatementAmount, readStatementDate, type Cell } from "./cells";
export { parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
export { isStatementFileName, type ParsedStatement } from "./statement";
export { checkZip, MAX_UNZIPPED_BYTES, type ZipEntry } from "./zip-check";

// The sheet's cells as rows of values (errors and stubs as empty), its missing rows as holes;
// each row is made when the parser asks for it, so the sheet is never copied whole. Rows and
// cells stop where the sheet's data stops: a damaged file can declare a range of millions of
// empty cells, and walking it would keep the parse going for minutes.
function sheetRows(sheet: XLSX.WorkSheet): SheetRows {
  const ref = sheet["!ref"];
  if (!ref) return [];
  const range = XLSX.utils.decode_range(ref);
  const dense = (sheet as { "!data"?: Array<Array<XLSX.CellObject | undefined> | undefined> })["!data"] ?? [];
  return {
    length: Math.max(0, Math.min(range.e.r + 1, dense.length) - range.s.r),
    at(index: number): Cell[] | undefined {
      const src = dense[range.s.r + index];
      if (index < 0 || !src) return undefined;
      const row: Cell[] = [];
      const last = Math.min(range.e.c, src.length - 1);
      for (let c = range.s.c; c <= last; c++) {
        const cell = src[c];
        const v = cell?.v;
        row.push(v === undefined || cell?.t === "z" || cell?.t === "e" ? null : (v as Cell));
      }
      return row;
    },
  };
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
    return stream ? XLSX.read(stream, { ...READ_OPTIONS, type: "buffer" }) : XLSX.read(bytes, { ...READ_OPTIONS });
  } catch (err) {
    // The old-format reader throws bare texts.
    throw err instanceof Error ? err : new Error(String(err));
  }
}

/** The statement in a workbook's bytes; fails with a message the dialog shows. */
export async function parseBankStatement(bytes: Uint8Array, fileName: string): Promise<ParsedStatement> {
  // Only the workbook is kept: the file's contents go as soon as the reader is done.
  const wb = await readWorkbook(bytes);
  const first = wb.SheetNames[0];
  const sheet = first === undefined ? undefined : wb.Sheets[first];
  if (!sheet) throw new Error(STATEMENT_ERRORS.noSheets);
  return parseStatementRows(sheetRows(sheet), fileName);
}
