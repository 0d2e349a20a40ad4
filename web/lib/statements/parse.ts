// Reading a bank's statement export (.xlsx or .xls) into statement lines. Runs inside the parse
// worker; nothing here touches the page.
import * as XLSX from "@e965/xlsx";

import { workbookStream } from "./cfb-stream";
import type { Cell } from "./cells";
import { parseStatementRows, STATEMENT_ERRORS, type SheetRows } from "./sheet";
import type { ParsedStatement } from "./statement";
import { checkZip, inflateChecked, MAX_UNZIPPED_BYTES } from "./zip-check";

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

// Raw values only: no formatted texts, number formats, styles, formulas or HTML are made.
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
};

/** The statement in a workbook's bytes; fails with a message the dialog shows. */
export async function parseBankStatement(bytes: Uint8Array, fileName: string): Promise<ParsedStatement> {
  const zip = checkZip(bytes);
  if (zip !== null) {
    if (zip.unzipped > MAX_UNZIPPED_BYTES) {
      throw new Error(`The workbook unpacks to ${Math.round(zip.unzipped / 1048576)} MiB, more than a statement can hold`);
    }
    await inflateChecked(bytes, zip.entries);
  }
  let wb: XLSX.WorkBook;
  try {
    // A fresh copy each time: the reader writes into the options it is given. An old .xls is
    // given as its bare workbook stream (see cfb-stream.ts), which the reader takes as bytes.
    const stream = zip === null ? workbookStream(bytes) : null;
    wb = stream ? XLSX.read(stream, { ...READ_OPTIONS, type: "buffer" }) : XLSX.read(bytes, { ...READ_OPTIONS });
  } catch (err) {
    // The old-format reader throws bare texts.
    throw err instanceof Error ? err : new Error(String(err));
  }
  const first = wb.SheetNames[0];
  const sheet = first === undefined ? undefined : wb.Sheets[first];
  if (!sheet) throw new Error(STATEMENT_ERRORS.noSheets);
  return parseStatementRows(sheetRows(sheet), fileName);
}
