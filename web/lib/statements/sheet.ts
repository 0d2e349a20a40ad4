// Reading the statement from a file's rows once its head and lines are chosen (sections.ts): the
// account, the columns, the lines and the period.
import type { StatementLineInput } from "@/lib/server-api";

import { cellText, decimalMarkOf, isTwoWayAmount, readAmountText, readStatementAmount, readStatementDate, type Cell, type DecimalMark } from "./cells";
import { isBlankRow, isHeaderRow, type SheetRows } from "./columns";
import { accountInCells } from "./accounts";
import { chooseLines, type Block } from "./sections";
import { StatementRefusal, type ListedAmount, type ParsedStatement, type SkippedRow, type StatementSection } from "./statement";

export { isHeaderRow, type SheetRows } from "./columns";
export type { Block } from "./sections";

export const STATEMENT_ERRORS = {
  noSheets: "Excel file has no worksheets",
  noHeader: "Could not find the statement header row (expected Value Date, Description, Debit and Credit columns)",
  missingColumns: "Statement header is missing required columns (Date, Value Date, Description)",
  noRows: "No statement rows found in the file",
  noPeriod: "Could not find the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  badPeriod: "Could not parse the statement period (expected 'Period From DD-Mon-YYYY to DD-Mon-YYYY')",
  invertedPeriod: "Statement period is inverted (from-date is after to-date)",
} as const;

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
// Read in a text whose blank runs are one blank each: two blank runs in a row in the pattern
// would otherwise be tried at every split of a long run.
const PERIOD = /Period\s?(from)?\s?(\d{1,2}-[A-Za-z]{3}-\d{4})\s?to\s?(\d{1,2}-[A-Za-z]{3}-\d{4})/i;

// Of the skipped rows, this many are listed; all are counted.
export const MAX_LISTED_SKIPPED = 500;

export interface SheetOptions {
  // The workbook counts its serial dates from 1904.
  date1904?: boolean;
}

/** The first rows' cells as one text, rows on lines of their own, every blank run one blank. */
export function headText(head: readonly (readonly Cell[])[]): string {
  return head
    .map((row) => row.map(cellText).join(" "))
    .join("\n")
    .replace(/\s+/g, (run) => (run.includes("\n") ? "\n" : " "));
}

const quoted = (v: Cell): string => {
  const t = cellText(v).trim();
  return `"${t.length > 40 ? `${t.slice(0, 40)}…` : t}"`;
};
const isEmptyCell = (v: Cell): boolean => v === null || v === undefined || (typeof v === "string" && v.trim() === "");

/** The statement in a sheet given as rows of cells (blank rows as empty or missing entries). */
export function parseStatementRows(rows: SheetRows, fileName: string, options: SheetOptions = {}): ParsedStatement {
  return readStatement([{ rows }], fileName, options);
}

/**
 * The statement in rows read one block after another (a sheet, or the tables of a page with the
 * text above each): the sections that are its head and its lines are chosen first (sections.ts).
 */
export function readStatement(blocks: readonly Block[], fileName: string, options: SheetOptions = {}): ParsedStatement {
  // Rows are numbered as a spreadsheet program shows them, blocks one under another.
  const starts: number[] = [];
  let total = 0;
  for (const b of blocks) {
    starts.push(total + (b.rows.firstRow ?? 0));
    total += (b.rows.firstRow ?? 0) + b.rows.length;
  }
  const rowNumber = (block: number, i: number) => starts[block] + i + 1;
  const chosen = chooseLines(blocks, rowNumber, options.date1904);
  if (chosen === null) throw new Error(STATEMENT_ERRORS.noHeader);
  const { head, parts, setAside } = chosen;
  // The columns the rows at hand are read in: the statement's, or a section's left out.
  let col = chosen.columns;

  let accountNumber: string | null = null;
  for (const row of head) {
    for (const c of row) {
      const m = ACCOUNT.exec(cellText(c));
      if (m) accountNumber = m[1];
    }
  }
  // Banks that write "A/C No." or "IBAN" instead still name the account the file is checked
  // against, and the import records it.
  accountNumber ??= head.map((row) => accountInCells(row.map(cellText))).findLast((a) => a !== null) ?? null;
  if (col.date < 0 || col.valueDate < 0 || col.description < 0) throw new Error(STATEMENT_ERRORS.missingColumns);
  // The rows read as lines, in file order, each once; the first header row is not one of them.
  const lineRows = function* (): Generator<[number, number]> {
    for (const part of parts) {
      if (part.listed !== undefined) continue;
      const from = part.block === chosen.header.block && part.from === chosen.header.index ? part.from + 1 : part.from;
      for (let i = from; i < part.to; i++) if (!blocks[part.block].rows.hidden?.(i)) yield [part.block, i];
    }
  };
  const at = (row: readonly Cell[], i: number): Cell => (i < 0 ? null : (row[i] ?? null));

  // A statement's dates repeat from line to line: each cell value is read and written once.
  const days = new Map<Cell, string | null>();
  const day = (c: Cell): string | null => {
    let iso = days.get(c);
    if (iso === undefined) {
      iso = readStatementDate(c, options.date1904)?.toISOString() ?? null;
      if (typeof c === "number" || typeof c === "string") days.set(c, iso);
    }
    return iso;
  };

  const skipped: SkippedRow[] = [];
  let skippedCount = 0;
  const skip = (row: number, reason: string) => {
    skippedCount++;
    if (skipped.length < MAX_LISTED_SKIPPED) skipped.push({ row, reason });
  };
  // The decimal mark the file's amount texts show, looked for once a text reads two ways
  // (1.000): when they show both marks or none, such a text is not read.
  let mark: DecimalMark | null | undefined;
  const amountsOf = (c: typeof col) => [c.debit, c.credit, c.balance].filter((k) => k >= 0);
  const lineAmounts = amountsOf(col);
  let amountColumns = lineAmounts;
  const fileMark = (): DecimalMark | null => {
    if (mark !== undefined) return mark;
    const seen = new Set<DecimalMark>();
    for (const [b, i] of lineRows()) {
      if (seen.size >= 2) break;
      const r = blocks[b].rows.at(i);
      if (!r) continue;
      for (const c of lineAmounts) {
        const v = r[c];
        const m = typeof v === "string" ? decimalMarkOf(v) : null;
        if (m) seen.add(m);
      }
    }
    mark = seen.size === 1 ? [...seen][0] : null;
    return mark;
  };
  // An amount whose form cannot be told is never guessed: a line that would carry it refuses the
  // file, any other row is listed. One that reads two ways and that the file does not settle is
  // listed with its row.
  let unreadAmount: Cell = null;
  let twoWays: Cell = null;
  const amount = (c: Cell): number | null => {
    if (typeof c !== "string") return readStatementAmount(c);
    let n = readAmountText(c);
    if (n === undefined && isTwoWayAmount(c)) {
      const m = fileMark();
      if (m === null) twoWays ??= c;
      else n = readAmountText(c, m);
    } else if (n === undefined) unreadAmount ??= c;
    return n ?? null;
  };
  // A row that may be a money line: a date cell filled or an amount read.
  const looksLikeLine = (r: readonly Cell[], debit: number | null, credit: number | null) =>
    !isEmptyCell(at(r, col.date)) || !isEmptyCell(at(r, col.valueDate)) || debit !== null || credit !== null;
  // Amount and balance cells belong to one line alone; other cells merged over several rows
  // (a date over the day's lines) give each row their value.
  let ownOnly = new Set(amountColumns);
  const hasOwnAmount = (r: readonly Cell[]) => amountColumns.some((c) => !isEmptyCell(at(r, c)));

  const cellAmount = (c: Cell, m: DecimalMark): number | null | undefined => (typeof c === "string" ? readAmountText(c, m) : readStatementAmount(c));
  const cents = (n: number) => Math.round(n * 100);
  const byBalance = (r: readonly Cell[], before: number | null): [number | null, number | null, number | null, DecimalMark] | null => {
    if (before === null) return null;
    const fits: [number | null, number | null, number | null, DecimalMark][] = [];
    for (const m of [".", ","] as const) {
      const [d, c, b] = [col.debit, col.credit, col.balance].map((k) => (k < 0 ? null : cellAmount(at(r, k), m)));
      if (d === undefined || c === undefined || b === undefined || b === null) continue;
      if (cents(before) + cents(c ?? 0) - cents(Math.abs(d ?? 0)) === cents(b)) fits.push([d, c, b, m]);
    }
    return fits.length === 1 ? fits[0] : null;
  };

  // Rows not read as lines (below the blank row that ends the table): what looks like a line is
  // named. Missing rows (a sheet's holes) are passed over without being made.
  const listRows = (part: { block: number; from: number; to: number }, reason: string) => {
    const { rows } = blocks[part.block];
    for (let i = part.from; i < part.to; i++) {
      if (rows.hidden?.(i)) continue;
      const r = rows.at(i);
      if (!r || isBlankRow(r)) continue;
      unreadAmount = null;
      twoWays = null;
      const debit = col.debit < 0 ? null : amount(at(r, col.debit));
      const credit = col.credit < 0 ? null : amount(at(r, col.credit));
      if ((day(at(r, col.date)) !== null || day(at(r, col.valueDate)) !== null || debit !== null || credit !== null || unreadAmount !== null || twoWays !== null) && !isHeaderRow(r)) {
        skip(rowNumber(part.block, i), reason);
      }
    }
  };

  const lines: StatementLineInput[] = [];
  const listedAmounts: ListedAmount[] = [];
  // Where a section's rows go: the statement's lines, or a left-out section's own (its odd rows
  // are not the statement's and refuse nothing).
  interface Sink {
    lines: StatementLineInput[];
    listedAmounts: ListedAmount[];
    skip: (row: number, reason: string) => void;
    own: boolean;
    // The line the row above gave, which a row under its merged amounts continues.
    lastLine: StatementLineInput | null;
  }
  const statementSink: Sink = { lines, listedAmounts, skip, own: true, lastLine: null };
  const readSection = (part: { block: number; from: number; to: number }, sink: Sink) => {
    const { lines, listedAmounts, skip } = sink;
    const { rows } = blocks[part.block];
    const number = (i: number) => rowNumber(part.block, i);
    let { lastLine } = sink;
    const from = part.block === chosen.header.block && part.from === chosen.header.index ? part.from + 1 : part.from;
    for (let i = from; i < part.to; i++) {
      if (rows.hidden?.(i)) continue;
      let row = rows.at(i);
      const cover = rows.merged?.(i);
      // A spacer row under a header.
      if (!cover && isBlankRow(row)) continue;
      // A value under a merge that is not its first cell is hidden (some writers fill every cell of
      // a range before merging it): no value of this row.
      const own = cover ? (row ?? []).map((v, c) => (cover.has(c) ? null : v)) : row!;
      // No amount of its own, under the merged amounts of the line above or with no date of its
      // own either: that line's next row, its text a run-on of the description.
      if (!hasOwnAmount(own) && (amountColumns.some((c) => cover?.has(c)) || (lastLine && isEmptyCell(at(own, col.date)) && isEmptyCell(at(own, col.valueDate))))) {
        const more = cellText(at(own, col.description)).trim();
        if (lastLine && more !== "") lastLine.description = `${lastLine.description} ${more}`;
        continue;
      }
      if (cover) {
        const filled = own.slice();
        for (const [c, v] of cover) {
          if (ownOnly.has(c) || v === null || !isEmptyCell(filled[c] ?? null)) continue;
          while (filled.length <= c) filled.push(null);
          filled[c] = v;
        }
        row = filled;
      }
      const r = row!;
      lastLine = null;
      unreadAmount = null;
      twoWays = null;
      const date = day(at(r, col.date));
      const valueDate = day(at(r, col.valueDate));
      let debit = col.debit < 0 ? null : amount(at(r, col.debit));
      let credit = col.credit < 0 ? null : amount(at(r, col.credit));
      let balance = col.balance < 0 ? null : amount(at(r, col.balance));
      // Where the file does not tell, the running balance may: of the two readings of the row,
      // the one alone that carries the line before's balance to this one's; its mark is then the
      // file's.
      if (twoWays !== null && unreadAmount === null) {
        const settled = byBalance(r, lines.at(-1)?.balance ?? null);
        if (settled) {
          [debit, credit, balance, mark] = settled;
          twoWays = null;
        }
      }
      const description = cellText(at(r, col.description)).trim();
      // A heading repeated at a page break.
      if (!date && isHeaderRow(r)) continue;
      const why = !date
        ? isEmptyCell(at(r, col.date)) ? "no date" : `the date ${quoted(at(r, col.date))} cannot be read`
        : !valueDate
          ? isEmptyCell(at(r, col.valueDate)) ? "no value date" : `the value date ${quoted(at(r, col.valueDate))} cannot be read`
          : description === ""
            ? "no description"
            : null;
      if (why !== null || !date || !valueDate) {
        const odd = unreadAmount ?? twoWays;
        if (why && (looksLikeLine(r, debit, credit) || odd !== null)) skip(number(i), odd !== null ? `${why}; the amount ${quoted(odd)} cannot be read` : why);
        continue;
      }
      if (unreadAmount !== null) {
        if (!sink.own) {
          skip(number(i), `the amount ${quoted(unreadAmount)} cannot be read`);
          continue;
        }
        throw new Error(`Row ${number(i)}: the amount ${quoted(unreadAmount)} cannot be read safely (expected a form such as 1,234.50, 1.234,50, (1,234.50) or 1,234.50-)`);
      }
      if (twoWays !== null) {
        skip(number(i), `the amount ${quoted(twoWays)} reads two ways (the file's amounts do not show whether "." or "," is the decimal mark)`);
        continue;
      }
      // A debit column may show its amounts negative: the column says which way the money went.
      const out = debit === null ? null : Math.abs(debit);
      // A credit below zero (a reversal) is not money in: the row is listed, not imported.
      if (credit !== null && credit < 0) {
        skip(number(i), `the credit ${quoted(at(r, col.credit))} is negative`);
        listedAmounts.push({ row: number(i), before: lines.length, date, debit: out, credit, balance });
        continue;
      }
      const into = credit;
      const txnType = lineType(at(r, col.type), out, into, col.type >= 0);
      if (!txnType) {
        skip(number(i), (out ?? 0) > 0 && (into ?? 0) > 0 ? "both a debit and a credit amount, and no type that decides" : "no debit or credit amount");
        continue;
      }
      const code = col.txnCode < 0 ? "" : cellText(at(r, col.txnCode)).trim();
      lastLine = {
        date,
        valueDate,
        txnType,
        description,
        chequeNo: col.chequeNo < 0 ? null : chequeText(at(r, col.chequeNo)),
        debit: out,
        credit: into,
        balance,
        txnCode: code === "" ? null : code,
      };
      lines.push(lastLine);
    }
    sink.lastLine = lastLine;
  };
  const discard = () => {};
  const sections: StatementSection[] = [];
  for (const section of chosen.sections) {
    const { header, title, taken, reason, ask, columns } = section;
    // The header row is not one of its rows, nor is a hidden row.
    const hidden = blocks[section.block].rows.hidden;
    let rowCount = 0;
    for (let i = header ? section.from + 1 : section.from; i < section.to; i++) if (!hidden?.(i)) rowCount++;
    if (taken) {
      const at = lines.length;
      readSection(section, statementSink);
      sections.push({ title, rowCount, lines: lines.slice(at), taken });
      continue;
    }
    if (section.listed !== undefined) listRows(section, section.listed);
    const own: StatementLineInput[] = [];
    if (columns !== null) {
      col = columns;
      amountColumns = amountsOf(col);
      ownOnly = new Set(amountColumns);
      readSection(section, { lines: own, listedAmounts: [], skip: discard, own: false, lastLine: null });
      col = chosen.columns;
      amountColumns = lineAmounts;
      ownOnly = new Set(amountColumns);
    }
    sections.push({ title, rowCount, lines: own, taken: false, ...(reason === undefined ? {} : { reason }), ...(ask ? { ask } : {}) });
  }
  // No lines, and no section left out that the user could take in.
  if (lines.length === 0 && !sections.some((s) => s.lines.length > 0)) throw new StatementRefusal(STATEMENT_ERRORS.noRows, skipped, skippedCount);

  const p = PERIOD.exec(headText(head));
  if (!p) throw new Error(STATEMENT_ERRORS.noPeriod);
  const from = readStatementDate(p[2]);
  const to = readStatementDate(p[3]);
  if (!from || !to) throw new Error(STATEMENT_ERRORS.badPeriod);
  if (from.getTime() > to.getTime()) throw new Error(STATEMENT_ERRORS.invertedPeriod);
  const periodFrom = from.toISOString();
  const periodTo = to.toISOString();
  // The ISO texts of UTC midnights order as their days.
  const outsidePeriod: number[] = [];
  lines.forEach((l, i) => {
    if (l.date < periodFrom || l.date > periodTo) outsidePeriod.push(i);
  });

  return { rows: lines, sections, sourceFile: fileName, accountNumber, periodFrom, periodTo, skipped, skippedCount, outsidePeriod, setAside, listedAmounts };
}
