// Reading a bank's statement export (.xlsx or .xls) into statement lines. Runs inside the parse
// worker; nothing here touches the page.
import * as XLSX from "@e965/xlsx";

import type { StatementLineInput } from "@/lib/server-api";

import type { ParsedStatement } from "./statement";

export { isStatementFileName, type ParsedStatement } from "./statement";

export type Cell = string | number | boolean | Date | null;

export const STATEMENT_ERRORS = {
  noSheets: "Excel file has no worksheets",
  noHeader: "Could not find the statement header row (expected Value Date, Description, Debit and Credit columns)",
  missingColumns: "Statement header is missing required columns (Date, Value Date, Description)",
  noRows: "No statement rows found in the file",
  noPeriod: "Could not find the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  badPeriod: "Could not parse the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  invertedPeriod: "Statement period is inverted (from-date is after to-date)",
} as const;

// A workbook inflates to far more than its file; past this the file is refused before it is read.
export const MAX_UNZIPPED_BYTES = 512 * 1024 * 1024;

// ---- cells ----------------------------------------------------------------------------------

const DAY_MS = 86_400_000;
const SERIAL_EPOCH = Date.UTC(1899, 11, 31);
const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// A day that exists, at midnight UTC; 31-Feb and the like are no date.
function utcDay(year: number, month: number, day: number): Date | null {
  if (!(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)) return null;
  const d = new Date(Date.UTC(year, month - 1, day));
  d.setUTCFullYear(year);
  return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day ? d : null;
}

// The 1900 date system counts a 29 February 1900 (day 60), so days after it are one behind.
function fromSerial(n: number): Date | null {
  if (!Number.isFinite(n)) return null;
  const days = Math.floor(n + 0.5);
  if (days < 1 || days > 80_000) return null;
  return new Date(SERIAL_EPOCH + (days > 60 ? days - 1 : days) * DAY_MS);
}

const DMY_MON = /^(\d{1,2})-([A-Za-z]{3})-(\d{4})$/;
const DMY_SLASH = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const ISO_INSTANT = /^(\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})$/;
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function readTextDate(raw: string): Date | null {
  const t = raw.trim();
  if (t === "") return null;
  let m = DMY_MON.exec(t);
  if (m) {
    const month = MONTHS.indexOf(m[2].toLowerCase());
    return month < 0 ? null : utcDay(Number(m[3]), month + 1, Number(m[1]));
  }
  const plain = t.replace(/,/g, "");
  if (DECIMAL.test(plain)) return fromSerial(Number(plain));
  if ((m = DMY_SLASH.exec(t))) return utcDay(Number(m[3]), Number(m[2]), Number(m[1]));
  if ((m = ISO_DAY.exec(t))) return utcDay(Number(m[1]), Number(m[2]), Number(m[3]));
  if ((m = ISO_INSTANT.exec(t))) {
    if (!utcDay(Number(m[1]), Number(m[2]), Number(m[3]))) return null;
    const d = new Date(t);
    return Number.isNaN(d.getTime()) ? null : d;
  }
  return null;
}

/** The date a cell holds: serial numbers and text dates at midnight UTC; null when none. */
export function readStatementDate(v: unknown): Date | null {
  if (v === null || v === undefined) return null;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? null : v;
  if (typeof v === "number") return fromSerial(v);
  if (typeof v === "string") return readTextDate(v);
  return null;
}

/** An amount cell as a number; null for empty, "-" and anything that is not a number. */
export function readStatementAmount(v: unknown): number | null {
  if (v === null || v === undefined) return null;
  if (typeof v === "number") return Number.isNaN(v) ? null : v;
  if (typeof v !== "string") return null;
  const t = v.trim().replace(/,/g, "");
  if (t === "" || t === "-" || !DECIMAL.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

const cellText = (v: unknown): string => {
  if (v === null || v === undefined) return "";
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? "" : v.toISOString();
  return String(v);
};

const headerText = (v: unknown): string =>
  cellText(v).trim().replace(/^"+|"+$/g, "").toLowerCase().replace(/\s+/g, " ");

const isBlankRow = (row: readonly Cell[] | undefined): boolean =>
  !row || row.every((c) => c === null || c === undefined || (typeof c === "string" && c.trim() === ""));

// ---- the sheet ------------------------------------------------------------------------------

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

/** The statement in a sheet given as rows of cells (blank rows as empty or missing entries). */
export function parseStatementRows(rows: ReadonlyArray<readonly Cell[] | undefined>, fileName: string): ParsedStatement {
  const head = Array.from({ length: Math.min(HEAD_ROWS, rows.length) }, (_, i) => rows[i] ?? []);

  let accountNumber: string | null = null;
  for (const row of head) {
    for (const c of row) {
      const m = ACCOUNT.exec(cellText(c));
      if (m) accountNumber = m[1];
    }
  }

  let headerAt = -1;
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i];
    if (row && !isBlankRow(row) && isHeaderRow(row)) {
      headerAt = i;
      break;
    }
  }
  if (headerAt < 0) throw new Error(STATEMENT_ERRORS.noHeader);
  const col = columnMap(rows[headerAt]!);
  if (col.date < 0 || col.valueDate < 0 || col.description < 0) throw new Error(STATEMENT_ERRORS.missingColumns);
  const at = (row: readonly Cell[], i: number): Cell => (i < 0 ? null : (row[i] ?? null));

  const lines: StatementLineInput[] = [];
  for (let i = headerAt + 1; i < rows.length; i++) {
    const row = rows[i];
    if (isBlankRow(row)) break;
    const r = row!;
    const date = readStatementDate(at(r, col.date));
    const valueDate = readStatementDate(at(r, col.valueDate));
    if (!date || !valueDate) continue;
    const debit = col.debit < 0 ? null : readStatementAmount(at(r, col.debit));
    const credit = col.credit < 0 ? null : readStatementAmount(at(r, col.credit));
    const txnType = lineType(at(r, col.type), debit, credit, col.type >= 0);
    if (!txnType) continue;
    const description = cellText(at(r, col.description)).trim();
    if (description === "") continue;
    const code = col.txnCode < 0 ? "" : cellText(at(r, col.txnCode)).trim();
    lines.push({
      date: date.toISOString(),
      valueDate: valueDate.toISOString(),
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

// ---- the workbook ---------------------------------------------------------------------------

// A zip the reader can walk safely: every entry of the central directory has its local header
// where it says, with the same name, a known method and its data inside the file (the reader
// trusts the local headers, and a damaged one can send its inflater round for ever). Answers the
// uncompressed size the directory declares and where each entry's data lies as the reader will
// take it, or null when the bytes are no zip.
export interface ZipEntry {
  name: string;
  method: number;
  data: number;
  size: number;
}

const damaged = (what: string) => new Error(`The file is not a readable workbook (damaged zip: ${what})`);

export function checkZip(bytes: Uint8Array): { unzipped: number; entries: ZipEntry[] } | null {
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const stop = Math.max(0, bytes.length - 22 - 65_535);
  let end = -1;
  for (let i = bytes.length - 22; i >= stop; i--) {
    if (view.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) throw damaged("no central directory");
  const count = view.getUint16(end + 10, true);
  const cdStart = view.getUint32(end + 16, true);
  if (count === 0 || cdStart >= end) throw damaged("empty central directory");
  let p = cdStart;
  let total = 0;
  const entries: ZipEntry[] = [];
  for (let n = 0; n < count; n++) {
    if (p + 46 > end || view.getUint32(p, true) !== 0x02014b50) throw damaged(`directory entry ${n + 1}`);
    const method = view.getUint16(p + 10, true);
    const csize = view.getUint32(p + 20, true);
    total += view.getUint32(p + 24, true);
    const nameLen = view.getUint16(p + 28, true);
    const extraLen = view.getUint16(p + 30, true);
    const commentLen = view.getUint16(p + 32, true);
    const local = view.getUint32(p + 42, true);
    const name = bytes.subarray(p + 46, p + 46 + nameLen);
    if (method !== 0 && method !== 8) throw damaged(`entry ${n + 1} uses method ${method}`);
    if (local + 30 > cdStart || view.getUint32(local, true) !== 0x04034b50) throw damaged(`entry ${n + 1} has no local header`);
    const localName = view.getUint16(local + 26, true);
    const localExtra = view.getUint16(local + 28, true);
    const data = local + 30 + localName + localExtra;
    if (localName !== nameLen || view.getUint16(local + 8, true) !== method || data + csize > cdStart) throw damaged(`entry ${n + 1} disagrees with its local header`);
    for (let k = 0; k < nameLen; k++) if (bytes[local + 30 + k] !== name[k]) throw damaged(`entry ${n + 1} has another name in its local header`);
    // The reader takes the compressed size from the local header.
    const localSize = view.getUint32(local + 18, true);
    if (data + localSize > cdStart) throw damaged(`entry ${n + 1} runs past its data`);
    entries.push({ name: new TextDecoder().decode(name), method, data, size: localSize });
    p += 46 + nameLen + extraLen + commentLen;
  }
  return { unzipped: total, entries };
}

// Inflates every compressed entry with the platform's own inflater, counting what comes out:
// a stream that is damaged or unpacks past the limit is refused before the reader's inflater
// (which may not end on damaged data) sees it.
async function inflateChecked(bytes: Uint8Array, entries: ZipEntry[]): Promise<void> {
  let total = 0;
  for (const e of entries) {
    if (e.method !== 8) {
      total += e.size;
      continue;
    }
    const stream = new Blob([bytes.subarray(e.data, e.data + e.size) as BlobPart]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const reader = stream.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.byteLength;
        if (total > MAX_UNZIPPED_BYTES) {
          await reader.cancel();
          throw new Error(`The workbook unpacks to more than ${MAX_UNZIPPED_BYTES / 1048576} MiB, more than a statement can hold`);
        }
      }
    } catch (err) {
      if (err instanceof Error && err.message.startsWith("The workbook unpacks")) throw err;
      throw damaged(`${e.name} cannot be unpacked`);
    }
  }
}

function sheetRows(sheet: XLSX.WorkSheet): Array<Cell[] | undefined> {
  const ref = sheet["!ref"];
  if (!ref) return [];
  const range = XLSX.utils.decode_range(ref);
  const dense = (sheet as { "!data"?: Array<Array<XLSX.CellObject | undefined> | undefined> })["!data"] ?? [];
  const rows: Array<Cell[] | undefined> = [];
  for (let r = range.s.r; r <= range.e.r; r++) {
    const src = dense[r];
    if (!src) {
      rows.push(undefined);
      continue;
    }
    const row: Cell[] = [];
    for (let c = range.s.c; c <= range.e.c; c++) {
      const cell = src[c];
      const v = cell?.v;
      row.push(v === undefined || cell?.t === "z" || cell?.t === "e" ? null : (v as Cell));
    }
    rows.push(row);
  }
  return rows;
}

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
    wb = XLSX.read(bytes, { type: "array", cellDates: false, dense: true, cellHTML: false, cellFormula: false, cellStyles: false, bookVBA: false, WTF: false });
  } catch (err) {
    // The old-format reader throws bare texts.
    throw err instanceof Error ? err : new Error(String(err));
  }
  const first = wb.SheetNames[0];
  const sheet = first === undefined ? undefined : wb.Sheets[first];
  if (!sheet) throw new Error(STATEMENT_ERRORS.noSheets);
  return parseStatementRows(sheetRows(sheet), fileName);
}
