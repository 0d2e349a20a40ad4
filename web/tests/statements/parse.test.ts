import * as XLSX from "@e965/xlsx";
import { describe, expect, it } from "vitest";

import {
  checkZip,
  decimalMarkOf,
  headText,
  isStatementFileName,
  parseBankStatement,
  parseStatementRows,
  readAmountText,
  readStatementAmount,
  readStatementDate,
  STATEMENT_ERRORS,
  type Cell,
} from "@/lib/statements/parse";
import type { DecimalMark } from "@/lib/statements/cells";

import {
  HEADER,
  PREAMBLE,
  SAMPLE_LINES,
  csvFile,
  dateCell,
  dateTimeCell,
  htmlTableFile,
  htmlTablesFile,
  sampleStatement,
  toBytes,
  withMergedCells,
  workbook1904,
} from "./fixtures.mjs";

const day = (d: Date | null) => d?.toISOString() ?? null;

it("runs without Buffer where its project says", () => {
  if (process.env.VELK_NO_BUFFER) expect(typeof (globalThis as { Buffer?: unknown }).Buffer).toBe("undefined");
});

describe("readStatementDate", () => {
  it.each<[unknown, string | null]>([
    [45658, "2025-01-01T00:00:00.000Z"],
    ["45,658", "2025-01-01T00:00:00.000Z"],
    [" 45658 ", "2025-01-01T00:00:00.000Z"],
    // A date cell's day is the whole part of its serial number, whatever its time.
    [45657.5, "2024-12-31T00:00:00.000Z"],
    [45657.99, "2024-12-31T00:00:00.000Z"],
    [45658.49, "2025-01-01T00:00:00.000Z"],
    [1, "1900-01-01T00:00:00.000Z"],
    [59, "1900-02-28T00:00:00.000Z"],
    [60, "1900-03-01T00:00:00.000Z"],
    [61, "1900-03-01T00:00:00.000Z"],
    [80_000, "2119-01-11T00:00:00.000Z"],
    [0, null],
    [0.49, null],
    [80_001, null],
    [-5, null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    ["05-jan-2025", "2025-01-05T00:00:00.000Z"],
    ["05-JAN-2025", "2025-01-05T00:00:00.000Z"],
    ["5-Jan-2025", "2025-01-05T00:00:00.000Z"],
    ["05-Jax-2025", null],
    ["31-Feb-2025", null],
    ["29-Feb-2024", "2024-02-29T00:00:00.000Z"],
    ["29-Feb-2025", null],
    ["12/01/2025", "2025-01-12T00:00:00.000Z"],
    ["31/02/2025", null],
    ["2025-01-12", "2025-01-12T00:00:00.000Z"],
    ["2025-02-30", null],
    // An ISO text keeps its written day, whatever its time or offset.
    ["2025-01-12T10:30:00Z", "2025-01-12T00:00:00.000Z"],
    ["2025-01-05T00:00:00+04:00", "2025-01-05T00:00:00.000Z"],
    ["2025-01-05T23:30:00-05:00", "2025-01-05T00:00:00.000Z"],
    ["2025-01-05T10:00:00", "2025-01-05T00:00:00.000Z"],
    ["05/01/2025 23:59", "2025-01-05T00:00:00.000Z"],
    ["05-Jan-2025 10:15:00", "2025-01-05T00:00:00.000Z"],
    // Only a day-first, a dd-Mon-yyyy or an ISO text is a date, and a text number only as a
    // spreadsheet writes a day (a whole serial of five digits): texts, counts and figures of a
    // statement's other rows are none.
    ["Opening Balance : 10,000.00", null],
    ["Closing Balance: 12,500.00", null],
    ["Page 1 of 2", null],
    ["Ref 12/2026", null],
    ["Total 3", null],
    ["1", null],
    ["3", null],
    ["59", null],
    ["2,000.00", null],
    ["10,000.00", null],
    ["9999", null],
    ["45,658.50", null],
    ["Balance 05/01/2025", null],
    ["05/01/2025 Opening", null],
    ["2025", null],
    ["5 Jan 2025", null],
    ["10000", "1927-05-18T00:00:00.000Z"],
    ["4,5658", null],
    ["5/1/2025", "2025-01-05T00:00:00.000Z"],
    [" 05/01/2025 ", "2025-01-05T00:00:00.000Z"],
    ["January 5, 2025", null],
    ["Jan 5 2025", null],
    ["01/13/2025", null],
    ["", null],
    ["   ", null],
    [null, null],
    [undefined, null],
    [true, null],
    [{}, null],
    [new Date("2025-01-05T00:00:00Z"), "2025-01-05T00:00:00.000Z"],
    [new Date(Number.NaN), null],
  ])("%j reads as %s", (cell, want) => {
    expect(day(readStatementDate(cell))).toBe(want);
  });

  it.each<[number, string | null]>([
    [0, "1904-01-01T00:00:00.000Z"],
    [44_196, "2025-01-01T00:00:00.000Z"],
    [44_196.99, "2025-01-01T00:00:00.000Z"],
    [-1, null],
  ])("%j in the 1904 date system reads as %s", (cell, want) => {
    expect(day(readStatementDate(cell, true))).toBe(want);
  });
});

describe("readStatementAmount", () => {
  it.each<[unknown, number | null]>([
    [1250.5, 1250.5],
    [0, 0],
    [-3, -3],
    [Number.NaN, null],
    ["1,234.50", 1234.5],
    [" 310 ", 310],
    ["-", null],
    ["", null],
    ["  ", null],
    ["(100.00)", -100],
    ["0x10", null],
    ["Infinity", null],
    ["12abc", null],
    ["-12.5", -12.5],
    [null, null],
    [true, null],
  ])("%j reads as %s", (cell, want) => {
    expect(readStatementAmount(cell)).toBe(want);
  });
});

describe("isStatementFileName", () => {
  it.each<[string, boolean]>([
    ["statement.xlsx", true],
    ["STATEMENT.XLS", true],
    ["a.b.Xlsx", true],
    ["x.pdf", false],
    ["statement.xlsx.pdf", false],
    ["xlsx", false],
    ["statement.csv", false],
  ])("%s → %s", (name, want) => expect(isStatementFileName(name)).toBe(want));
});

// A statement from rows of cells: the preamble, the header and the given lines.
const rowsOf = (lines: Cell[][], header: Cell[] = HEADER, preamble: Cell[][] = PREAMBLE as Cell[][]) => [...preamble, header, ...lines];
const line = (over: Partial<Record<string, Cell>> = {}): Cell[] => {
  const base: Record<string, Cell> = { date: 45658, valueDate: 45658, type: "DR", description: "X", cheque: null, debit: 10, credit: null, balance: null, code: null, ...over };
  return [base.date, base.valueDate, base.type, base.description, base.cheque, base.debit, base.credit, base.balance, base.code];
};

describe("parseStatementRows", () => {
  it("reads every field of a line", () => {
    const s = parseStatementRows(rowsOf([line({ cheque: "000123", balance: "98,749.50", code: " CHQ " })]), "jan.xlsx");
    const line0 = { date: "2025-01-01T00:00:00.000Z", valueDate: "2025-01-01T00:00:00.000Z", txnType: "Debit", description: "X", chequeNo: "123", debit: 10, credit: null, balance: 98749.5, txnCode: "CHQ" };
    expect(s).toEqual({
      rows: [line0],
      sections: [{ title: "", rowCount: 1, lines: [line0], taken: true }],
      sourceFile: "jan.xlsx",
      accountNumber: "1012345678901",
      periodFrom: "2025-01-01T00:00:00.000Z",
      periodTo: "2025-01-31T00:00:00.000Z",
      skipped: [],
      skippedCount: 0,
      outsidePeriod: [],
      setAside: [],
      listedAmounts: [],
    });
  });

  it.each<[Cell, string | null]>([
    ["000123", "123"],
    [123, "123"],
    ["0000", "0"],
    [0, "0"],
    [123.9, "123"],
    ["  ", null],
    [null, null],
    [" 0042 ", "42"],
  ])("cheque cell %j gives %j", (cheque, want) => {
    expect(parseStatementRows(rowsOf([line({ cheque })]), "f.xlsx").rows[0].chequeNo).toBe(want);
  });

  it.each<[string, Partial<Record<string, Cell>>, "Debit" | "Credit" | null]>([
    ["DR with a credit amount too", { type: "DR", debit: 5, credit: 7 }, "Debit"],
    ["cr in any case", { type: "cr", debit: 5, credit: 7 }, "Credit"],
    ["Debit word", { type: " Debit ", debit: null, credit: 3 }, "Debit"],
    ["CREDIT word", { type: "CREDIT", debit: null, credit: null }, "Credit"],
    ["D undecided, both amounts", { type: "D", debit: 5, credit: 7 }, null],
    ["D undecided, debit only", { type: "D", debit: 5, credit: null }, "Debit"],
    ["no type, credit only", { type: null, debit: "-", credit: "1,000.00" }, "Credit"],
    ["neither amount", { type: "", debit: 0, credit: null }, null],
  ])("type: %s", (_name, over, want) => {
    const rows = rowsOf([line(over), line({ description: "keeper" })]);
    const s = parseStatementRows(rows, "f.xlsx");
    if (want === null) expect(s.rows.map((r) => r.description)).toEqual(["keeper"]);
    else expect(s.rows[0].txnType).toBe(want);
  });

  it("decides by the amounts without a type column", () => {
    const header = HEADER.filter((h) => h !== "Transaction Type");
    const noType = (l: Cell[]) => l.filter((_, i) => i !== 2);
    const s = parseStatementRows(rowsOf([noType(line({ debit: 5, credit: 7 })), noType(line({ debit: null, credit: 7, description: "in" }))], header), "f.xlsx");
    expect(s.rows.map((r) => [r.description, r.txnType])).toEqual([["in", "Credit"]]);
  });

  it("skips unreadable rows, goes on, and stops at the first blank row", () => {
    const s = parseStatementRows(
      rowsOf([
        line({ date: 0, description: "zero" }),
        line({ valueDate: 80_001, description: "too late" }),
        line({ date: "31-Feb-2025", description: "no such day" }),
        line({ description: "   " }),
        line({ description: "kept" }),
        [null, "", "  "],
        line({ description: "after the blank row" }),
      ]),
      "f.xlsx",
    );
    expect(s.rows.map((r) => r.description)).toEqual(["kept"]);
  });

  it("finds the header below a long preamble but the account and period only in the first 12 rows", () => {
    const filler: Cell[][] = Array.from({ length: 20 }, (_, i) => [`note ${i}`]);
    const s = parseStatementRows([...PREAMBLE, ...filler, HEADER, line()] as Cell[][], "f.xlsx");
    expect(s.accountNumber).toBe("1012345678901");
    const late = [...filler, ...PREAMBLE, HEADER, line()] as Cell[][];
    expect(() => parseStatementRows(late, "f.xlsx")).toThrow(STATEMENT_ERRORS.noPeriod);
  });

  it.each<[string, Cell[][], string | null, string, string]>([
    ["period without From", [["Account Number: A1"], ["Period 01-Jan-2025 to 31-Jan-2025"]], "A1", "2025-01-01", "2025-01-31"],
    ["period over two rows", [["Statement Period From"], ["01-Jan-2025 to 31-Jan-2025"]], null, "2025-01-01", "2025-01-31"],
    ["period over several cells", [["Statement", "Period", "from", "02-feb-2025", "to", "28-FEB-2025"]], null, "2025-02-02", "2025-02-28"],
    ["the later account wins", [["account number : FIRST"], ["x", "ACCOUNTNUMBER:SECOND more"], ["Period From 01-Jan-2025 to 01-Jan-2025"]], "SECOND", "2025-01-01", "2025-01-01"],
    ["no account", [["Period From 01-Jan-2025 to 31-Jan-2025"]], null, "2025-01-01", "2025-01-31"],
    ["an A/C No. label", [["Statement of Account for A/C No. 0401234567001"], ["Period From 01-Jan-2025 to 31-Jan-2025"]], "0401234567001", "2025-01-01", "2025-01-31"],
    ["an IBAN in the next cell", [["IBAN", "AE070331234567890123456"], ["Period From 01-Jan-2025 to 31-Jan-2025"]], "AE070331234567890123456", "2025-01-01", "2025-01-31"],
    ["Account Number wins over another label", [["A/C No. 111222333"], ["Account Number : 444555666"], ["Period From 01-Jan-2025 to 31-Jan-2025"]], "444555666", "2025-01-01", "2025-01-31"],
  ])("%s", (_name, preamble, account, from, to) => {
    const s = parseStatementRows(rowsOf([line()], HEADER, preamble), "f.xlsx");
    expect([s.accountNumber, s.periodFrom.slice(0, 10), s.periodTo.slice(0, 10)]).toEqual([account, from, to]);
  });

  it.each<[string, Cell[][], string]>([
    ["no header", [["Period From 01-Jan-2025 to 31-Jan-2025"], ["Date", "Description", "Debit", "Credit"], line()], STATEMENT_ERRORS.noHeader],
    ["header without Date", [["Period From 01-Jan-2025 to 31-Jan-2025"], ["Posting", "Value Date", "Narration", "Withdrawal", "Deposit"], line()], STATEMENT_ERRORS.missingColumns],
    ["no lines", rowsOf([]), STATEMENT_ERRORS.noRows],
    ["only unreadable lines", rowsOf([line({ date: "soon" })]), STATEMENT_ERRORS.noRows],
    ["no period", rowsOf([line()], HEADER, [["Account Number : 1"]]), STATEMENT_ERRORS.noPeriod],
    ["unreadable period", rowsOf([line()], HEADER, [["Period From 31-Feb-2025 to 31-Mar-2025"]]), STATEMENT_ERRORS.badPeriod],
    ["inverted period", rowsOf([line()], HEADER, [["Period From 02-Jan-2025 to 01-Jan-2025"]]), STATEMENT_ERRORS.invertedPeriod],
  ])("%s fails with its message", (_name, rows, message) => {
    expect(() => parseStatementRows(rows, "f.xlsx")).toThrow(message);
  });

  it("reads quoted, spaced and differently cased headers and the alternative names", () => {
    const header = ['"DATE"', " Value   Date ", "Dr/Cr", "Narration", "Chq No", "Withdrawal", "Deposit", "Running Balance", "Tran Code"];
    const s = parseStatementRows(rowsOf([line({ cheque: 7, balance: 1, code: "T" })], header), "f.xlsx");
    expect(s.rows[0]).toMatchObject({ txnType: "Debit", chequeNo: "7", debit: 10, balance: 1, txnCode: "T" });
  });
});

// Offsets of a local header's fields, for damaging them.
function localHeaders(bytes: Uint8Array): number[] {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: number[] = [];
  for (let i = 0; i + 4 <= bytes.length; i++) if (v.getUint32(i, true) === 0x04034b50) out.push(i);
  return out;
}

// The same zip as a streaming writer lays it out: flag bit 3, no sizes or checksum in the local
// headers, a data descriptor after each entry's data.
function streamed(bytes: Uint8Array): Uint8Array {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (v.getUint32(end, true) !== 0x06054b50) end--;
  const count = v.getUint16(end + 10, true);
  const locals: number[] = [];
  const centrals: number[] = [];
  let p = v.getUint32(end + 16, true);
  const out: number[] = [];
  const u16 = (x: number) => out.push(x & 0xff, (x >> 8) & 0xff);
  const u32 = (x: number) => (u16(x & 0xffff), u16(x >>> 16));
  const copy = (from: number, to: number) => out.push(...bytes.subarray(from, to));
  for (let n = 0; n < count; n++, p += 46 + v.getUint16(p + 28, true) + v.getUint16(p + 30, true) + v.getUint16(p + 32, true)) {
    centrals.push(p);
    locals.push(out.length);
    const local = v.getUint32(p + 42, true);
    const nameLen = v.getUint16(p + 28, true);
    const data = local + 30 + nameLen + v.getUint16(local + 28, true);
    u32(0x04034b50);
    u16(20);
    u16(v.getUint16(p + 8, true) | 8);
    copy(p + 10, p + 16);
    u32(0), u32(0), u32(0);
    u16(nameLen), u16(0);
    copy(p + 46, p + 46 + nameLen);
    copy(data, data + v.getUint32(p + 20, true));
    u32(0x08074b50);
    copy(p + 16, p + 28);
  }
  const cd = out.length;
  centrals.forEach((c, n) => {
    const nameLen = v.getUint16(c + 28, true);
    copy(c, c + 8);
    u16(v.getUint16(c + 8, true) | 8);
    copy(c + 10, c + 30);
    u16(0), u16(0);
    copy(c + 34, c + 42);
    u32(locals[n]);
    copy(c + 46, c + 46 + nameLen);
  });
  const cdSize = out.length - cd;
  u32(0x06054b50), u16(0), u16(0), u16(count), u16(count), u32(cdSize), u32(cd), u16(0);
  return Uint8Array.from(out);
}

describe("damaged zips are refused before the reader walks them", () => {
  it.each<[string, (b: Uint8Array, at: number) => void, RegExp]>([
    ["a local extra field length pointing into the data", (b, at) => (b[at + 28] = 204), /cannot be unpacked/],
    ["a local name that differs", (b, at) => (b[at + 31] ^= 0x20), /another name/],
    ["an unknown method", (b, at) => (b[at + 8] = 99), /method|disagrees/],
    ["a local header moved away", (b, at) => (b[at] = 0), /no local header/],
  ])("%s", async (_name, damage, message) => {
    const bytes = sampleStatement("xlsx");
    damage(bytes, localHeaders(bytes)[1]);
    await expect(parseBankStatement(bytes, "f.xlsx")).rejects.toThrow(message);
  });

  it("a cut zip has no directory", async () => {
    await expect(parseBankStatement(sampleStatement("xlsx").slice(0, 4000), "f.xlsx")).rejects.toThrow(/no central directory/);
  });
});

describe("parseBankStatement (workbook bytes)", () => {
  const want = [
    ["2025-01-01T00:00:00.000Z", "Debit", "CHQ PAID ACME SUPPLIES", "123", 1250.5, null, 98749.5, "CHQ"],
    ["2025-01-05T00:00:00.000Z", "Credit", "TRANSFER FROM NORTHWIND", null, null, 9800, 108549.5, "TRF"],
    ["2025-01-10T00:00:00.000Z", "Debit", "DEWA BILL", "456", 310, null, 108239.5, null],
    ["2025-01-12T00:00:00.000Z", "Credit", "CASH DEPOSIT", null, null, 5000, 113239.5, null],
  ];
  it.each(["xlsx", "biff8"])("reads the sample as %s with serial, text and date cells", async (bookType) => {
    const s = await parseBankStatement(sampleStatement(bookType), "jan.xls");
    expect(s.rows.map((r) => [r.valueDate, r.txnType, r.description, r.chequeNo, r.debit, r.credit, r.balance, r.txnCode])).toEqual(want);
    expect(s.rows[3].date).toBe("2025-01-12T00:00:00.000Z");
    expect([s.accountNumber, s.periodFrom, s.periodTo]).toEqual(["1012345678901", "2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z"]);
  });

  it("reads date-formatted cells as the day they show, not the local midnight", async () => {
    const s = await parseBankStatement(toBytes([...PREAMBLE, HEADER, [dateCell(2025, 1, 31), dateCell(2025, 1, 31), "DR", "EOM", null, 1, null, null, null]]), "f.xlsx");
    expect(s.rows[0].date).toBe("2025-01-31T00:00:00.000Z");
  });

  it("reads a zip written as a stream, its sizes only in the directory", async () => {
    const plain = await parseBankStatement(sampleStatement("xlsx"), "f.xlsx");
    const bytes = streamed(sampleStatement("xlsx"));
    expect(new DataView(bytes.buffer).getUint32(18, true)).toBe(0);
    await expect(parseBankStatement(bytes, "f.xlsx")).resolves.toEqual(plain);
  });

  it("reads the first sheet only", async () => {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([["nothing here"]]), "Cover");
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([...PREAMBLE, HEADER, ...SAMPLE_LINES]), "Statement");
    const bytes = new Uint8Array(XLSX.write(wb, { type: "buffer", bookType: "xlsx" }));
    await expect(parseBankStatement(bytes, "f.xlsx")).rejects.toThrow(STATEMENT_ERRORS.noHeader);
  });

  it("states a zip's unzipped size from its directory", () => {
    const bytes = sampleStatement("xlsx");
    const size = checkZip(bytes)?.unzipped;
    expect(size).toBeGreaterThan(bytes.length);
    expect(checkZip(sampleStatement("biff8"))).toBeNull();
  });
});

// The calendar days and amounts of a statement's lines.
const daysOf = (s: { rows: { date: string; valueDate: string }[] }) => s.rows.map((r) => [r.date.slice(0, 10), r.valueDate.slice(0, 10)]);
const YEAR: Cell[][] = [["Account Number : 1"], ["Period From 01-Jan-2025 to 31-Dec-2025"], []];

describe("every file gives the days it says", () => {
  // Day-first texts that a month-first reader would swap (05/01) or keep (13/01).
  const textLines: Cell[][] = [
    ["05/01/2025", "05/01/2025", "DR", "FIFTH", "", "100.00", "", "", ""],
    ["13/01/2025", "13/01/2025", "CR", "THIRTEENTH", "", "", "1,234.50", "", ""],
    ["2025-01-20", "20-Jan-2025", "DR", "TWENTIETH", "", "7", "", "", ""],
  ];
  const textDays = [
    ["2025-01-05", "2025-01-05"],
    ["2025-01-13", "2025-01-13"],
    ["2025-01-20", "2025-01-20"],
  ];
  const bom = (b: Uint8Array) => Uint8Array.from([0xef, 0xbb, 0xbf, ...b]);
  it.each<[string, string, Uint8Array]>([
    ["a CSV named .xlsx", "statement.xlsx", csvFile([...PREAMBLE, HEADER, ...textLines])],
    ["a CSV with a byte order mark named .xls", "statement.xls", bom(csvFile([...PREAMBLE, HEADER, ...textLines]))],
    ["an HTML table saved as .xls", "statement.xls", htmlTableFile([...PREAMBLE, HEADER, ...textLines])],
  ])("%s is read day first", async (_name, fileName, bytes) => {
    const s = await parseBankStatement(bytes, fileName);
    expect(daysOf(s)).toEqual(textDays);
    expect(s.rows.map((r) => [r.debit, r.credit])).toEqual([[100, null], [null, 1234.5], [7, null]]);
    expect([s.periodFrom, s.periodTo, s.skippedCount]).toEqual(["2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z", 0]);
  });

  it("never reads a date month first: a text file's 01/13/2025 is no date, and its row is listed", async () => {
    const s = await parseBankStatement(csvFile([...PREAMBLE, HEADER, ...textLines, ["01/13/2025", "01/13/2025", "DR", "US DATE", "", "5", "", "", ""]]), "s.xlsx");
    expect(daysOf(s)).toEqual(textDays);
    expect(s.skipped).toEqual([{ row: 9, reason: 'the date "01/13/2025" cannot be read' }]);
  });

  it.each(["xlsx", "biff8"])("date cells with a time of day keep their day (%s)", async (bookType) => {
    const at = (y: number, m: number, d: number, hh: number, mm: number) => dateTimeCell(y, m, d, hh, mm);
    const lines = [
      [at(2025, 1, 15, 12, 0), at(2025, 1, 15, 11, 59), "DR", "NOON", null, 1, null, null, null],
      [at(2025, 1, 31, 23, 30), at(2025, 1, 31, 23, 59), "DR", "LATE", null, 1, null, null, null],
      [at(2025, 12, 31, 23, 45), at(2025, 12, 31, 18, 0), "CR", "YEAR END", null, null, 1, null, null],
    ];
    const s = await parseBankStatement(toBytes([...YEAR, HEADER, ...lines], bookType), "f.xlsx");
    expect(daysOf(s)).toEqual([
      ["2025-01-15", "2025-01-15"],
      ["2025-01-31", "2025-01-31"],
      ["2025-12-31", "2025-12-31"],
    ]);
    expect(s.outsidePeriod).toEqual([]);
  });

  it.each(["xlsx", "biff8"])("reads a workbook in the 1904 date system (%s)", async (bookType) => {
    const day1904 = (y: number, m: number, d: number) => ({ t: "n", v: (Date.UTC(y, m - 1, d) - Date.UTC(1904, 0, 1)) / 86_400_000, z: "dd-mmm-yyyy" });
    const lines = [
      [day1904(2025, 1, 5), day1904(2025, 1, 5), "DR", "FIFTH", null, 1, null, null, null],
      [dateTimeCell(2025, 1, 31, 23, 30, true), day1904(2025, 2, 1), "DR", "LATE", null, 1, null, null, null],
    ];
    const s = await parseBankStatement(workbook1904([...YEAR, HEADER, ...lines], bookType), "f.xlsx");
    expect(daysOf(s)).toEqual([
      ["2025-01-05", "2025-01-05"],
      ["2025-01-31", "2025-02-01"],
    ]);
  });

  it("names the lines outside the stated period", () => {
    const s = parseStatementRows(rowsOf([line({ description: "in" }), line({ date: "01-Feb-2025", valueDate: "01-Feb-2025", description: "after" }), line({ date: "31-Dec-2024", description: "before" })]), "f.xlsx");
    expect(s.rows.map((r) => r.description)).toEqual(["in", "after", "before"]);
    expect(s.outsidePeriod).toEqual([1, 2]);
  });
});

describe("no line is lost without a word", () => {
  // Rows 5 to 7 of the sheet: a date merged over three lines, a description merged over the cheque column.
  it.each(["xlsx", "biff8"])("lines under a merged date cell take its date (%s)", async (bookType) => {
    const lines = [
      [45662, 45662, "DR", "FIRST", null, 1, null, null, null],
      [null, null, "DR", "SECOND", null, 2, null, null, null],
      [null, null, "CR", "THIRD WIDE", null, null, 3, null, null],
      [45663, 45663, "CR", "NEXT DAY", null, null, 4, null, null],
    ];
    const bytes = withMergedCells([...PREAMBLE.slice(0, 3), HEADER, ...lines], ["A5:A7", "B5:B7", "D7:E7"], bookType);
    const s = await parseBankStatement(bytes, "f.xlsx");
    expect(s.rows.map((r) => [r.valueDate.slice(0, 10), r.description, r.chequeNo, r.debit ?? r.credit])).toEqual([
      ["2025-01-05", "FIRST", null, 1],
      ["2025-01-05", "SECOND", null, 2],
      ["2025-01-05", "THIRD WIDE", null, 3],
      ["2025-01-06", "NEXT DAY", null, 4],
    ]);
  });

  it("an HTML table's date spanning rows dates each of them", async () => {
    const s = await parseBankStatement(
      htmlTableFile([...PREAMBLE, HEADER, [{ v: "05/01/2025", rowspan: 2 }, { v: "06/01/2025", rowspan: 2 }, "DR", "FIRST", "", "1", "", "", ""], ["DR", "SECOND", "", "2", "", "", ""]]),
      "bank.xls",
    );
    expect(s.rows.map((r) => [r.date.slice(0, 10), r.valueDate.slice(0, 10), r.description, r.debit])).toEqual([
      ["2025-01-05", "2025-01-06", "FIRST", 1],
      ["2025-01-05", "2025-01-06", "SECOND", 2],
    ]);
  });

  // The bank's HTML page: its account and period in one table, its lines in the next, at times
  // split over more; a reader that took the first table alone would find no lines, or lose some.
  const htmlLines: Cell[][] = [
    ["05/01/2025", "05/01/2025", "DR", "FIRST", "", "1", "", "", ""],
    ["06/01/2025", "06/01/2025", "CR", "SECOND", "", "", "2", "", ""],
    ["07/01/2025", "07/01/2025", "DR", "THIRD", "", "3", "", "", ""],
  ];
  it.each<[string, Cell[][][]]>([
    ["a preamble table, then the header and the lines", [PREAMBLE.slice(0, 3), [HEADER, ...htmlLines]]],
    ["the lines split over two tables, the second headed again", [[...PREAMBLE, HEADER, htmlLines[0]], [HEADER, ...htmlLines.slice(1)]]],
    ["a preamble table, the lines split over two tables, the second without a header", [PREAMBLE.slice(0, 3), [HEADER, htmlLines[0], htmlLines[1]], [htmlLines[2]]]],
  ])("an HTML page with %s gives every line", async (_name, tables) => {
    const s = await parseBankStatement(htmlTablesFile(tables), "statement.xls");
    expect(s.rows.map((r) => [r.date.slice(0, 10), r.description, r.debit ?? r.credit])).toEqual([
      ["2025-01-05", "FIRST", 1],
      ["2025-01-06", "SECOND", 2],
      ["2025-01-07", "THIRD", 3],
    ]);
    expect([s.accountNumber, s.periodFrom, s.periodTo, s.skippedCount]).toEqual(["1012345678901", "2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z", 0]);
  });

  it.each<[Cell, number | null]>([
    ["1 234.50", 1234.5],
    ["1\u00a0234.50", 1234.5],
    ["AED 1,234.50", 1234.5],
    ["1,234.50 AED", 1234.5],
    ["(1,234.50)", -1234.5],
    ["1,234.50-", -1234.5],
    ["-1,234.50", -1234.5],
    ["AED -1,234.50", -1234.5],
    ["1.234,50", 1234.5],
    ["1 234,50", 1234.5],
    ["1234,5", 1234.5],
    ["1.234.567", 1234567],
    ["1,23,456.75", 123456.75],
    ["1,234.50 Dr", -1234.5],
    ["1,234.50 CR", 1234.5],
    ["$12.00", 12],
    ["1.5", 1.5],
    ["n/a", null],
    ["-", null],
  ])("the amount %j reads as %j", (cell, want) => {
    expect(readStatementAmount(cell)).toBe(want);
  });

  // One mark before three digits reads two ways; the file's decimal mark decides, and without
  // one nothing is read. A text that shows its own mark is read by it.
  it.each<[string, DecimalMark | undefined, number | null | undefined]>([
    ["1.000", undefined, undefined],
    ["1,000", undefined, undefined],
    ["(12.345)", undefined, undefined],
    ["1.000", ".", 1],
    ["1.000", ",", 1000],
    ["1,000", ".", 1000],
    ["1,000", ",", 1],
    ["-12.345", ",", -12345],
    ["0,500", undefined, 0.5],
    ["0.500", undefined, 0.5],
    ["1,234.50", ",", 1234.5],
    ["1.234,50", ".", 1234.5],
  ])("the amount %j with the decimal mark %j reads as %j", (text, mark, want) => {
    expect(readAmountText(text, mark)).toBe(want);
  });

  it.each<[string, DecimalMark | null]>([
    ["1,234.50", "."],
    ["1.234,50", ","],
    ["12.50", "."],
    ["12,5", ","],
    ["0,500", ","],
    ["1,234,567", "."],
    ["1.234.567", ","],
    ["1 234,50", ","],
    ["1.000", null],
    ["1,000", null],
    ["1000", null],
    ["1,2,3", null],
  ])("the amount %j shows the decimal mark %j", (text, want) => {
    expect(decimalMarkOf(text)).toBe(want);
  });

  it.each<[string]>([["1,2,3"], ["1.234.5"], ["12abc"], ["1,234,56"], ["0x10"]])("the amount %j is in no form it can tell", (text) => {
    expect(readAmountText(text)).toBeUndefined();
    expect(() => parseStatementRows(rowsOf([line(), line({ debit: text })]), "f.xlsx")).toThrow(`Row 7: the amount "${text}" cannot be read safely`);
  });

  it("a debit column's negative amounts are debits of that size; amounts of every form reach the line", () => {
    const header = HEADER.filter((h) => h !== "Transaction Type");
    const noType = (l: Cell[]) => l.filter((_, i) => i !== 2);
    const s = parseStatementRows(
      rowsOf(
        [
          noType(line({ type: null, debit: -250, description: "negative number" })),
          noType(line({ type: null, debit: "(1,234.50)", description: "in brackets" })),
          noType(line({ type: null, debit: "1.234,50-", description: "trailing minus" })),
          noType(line({ type: null, debit: null, credit: "AED 1 234.50", description: "with currency" })),
        ],
        header,
      ),
      "f.xlsx",
    );
    expect(s.rows.map((r) => [r.description, r.txnType, r.debit, r.credit])).toEqual([
      ["negative number", "Debit", 250, null],
      ["in brackets", "Debit", 1234.5, null],
      ["trailing minus", "Debit", 1234.5, null],
      ["with currency", "Credit", null, 1234.5],
    ]);
  });

  it("counts and lists each skipped row that has a date or an amount, by its row number and why", () => {
    const s = parseStatementRows(
      rowsOf([
        line({ description: "kept" }),
        line({ date: "31/02/2025", description: "bad date" }),
        line({ valueDate: null, description: "no value date" }),
        line({ description: "  " }),
        line({ type: "", debit: 5, credit: 7 }),
        line({ type: "", debit: 0, credit: null }),
        [null, null, null, "Opening balance", null, null, null, 1000, null],
        HEADER,
        line({ date: null, valueDate: null, debit: "1.2.3", description: "junk" }),
        [],
        line({ description: "after the blank row" }),
        ["Generated by the bank"],
      ]),
      "f.xlsx",
    );
    expect(s.rows.map((r) => r.description)).toEqual(["kept"]);
    expect(s.skipped).toEqual([
      { row: 7, reason: 'the date "31/02/2025" cannot be read' },
      { row: 8, reason: "no value date" },
      { row: 9, reason: "no description" },
      { row: 10, reason: "both a debit and a credit amount, and no type that decides" },
      { row: 11, reason: "no debit or credit amount" },
      { row: 14, reason: 'no date; the amount "1.2.3" cannot be read' },
      { row: 16, reason: "below the blank row 15 that ends the table" },
    ]);
    expect(s.skippedCount).toBe(7);
  });

  it("finds the period after a row of 40,000 blank cells, its blanks read as one", () => {
    const wide: Cell[] = ["Period", ...Array<Cell>(40_000).fill(null), "note"];
    const head = [wide, ["Period From 01-Jan-2025 to 31-Jan-2025"]];
    expect(headText(head)).toBe("Period note\nPeriod From 01-Jan-2025 to 31-Jan-2025");
    const s = parseStatementRows(rowsOf([line()], HEADER, head), "f.xlsx");
    expect([s.periodFrom, s.periodTo]).toEqual(["2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z"]);
  });
});
