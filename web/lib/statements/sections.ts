// Which rows of a file are the statement's lines. A bank's file holds more than its lines: the
// account and the period, pending or held items, other accounts, summaries, and at times the
// lines split over several pages. Every file form is read the same way: its rows (a sheet's, a
// delimited file's, each table of an HTML page one after another) are split into sections at
// blank rows, title rows, account rows and header rows, and the one chooser below picks among
// them (titles.ts tells what a heading names, accounts.ts which account a text names). A section's
// title is the nearest heading line above it (an HTML page's text above a table, or title rows)
// that names a kind of section; notes between do not replace it, and a heading over nothing titles
// nothing past the next blank row or kind title. The sections before the first header are the
// statement's head; the lines are the first header section and the sections titled as posted;
// those titled as not posted are left out. What the file does not settle, its figures may: a
// section carrying the running balance on, or the opening balance to the closing one, is taken
// in, one breaking it left out; any other is left out for the user to decide. Every section below
// the head is given with its verdict; the lines of more than one account refuse the file.
import { balanceEnds } from "./balance-ends";
import { cellText, readStatementAmount, type Cell } from "./cells";
import { columnMap, isBlankRow, isHeaderRow, type Columns, type SheetRows } from "./columns";
import { accountKey, sameAccount } from "./accounts";
import { dateAt, sectionsOf, type Section } from "./section-split";
import type { SetAsideTable } from "./statement";
import { isPageText, namesKind, NOT_LINES, PERIOD_WORD, SUMMARY, titleOf } from "./titles";

/** Rows read one after another: a sheet, or one table of a page with the text above it. */
export interface Block {
  // The text between the previous block (or the file's start) and this one, a line for each block.
  heading?: string;
  rows: SheetRows;
}

// Where the lines are read from, and the rows that are only listed, in file order.
export interface Part {
  block: number;
  from: number;
  to: number;
  // "lines": read as lines; otherwise the reason given for each row that looks like a line.
  listed?: string;
}

/** A section of the file below its head, as chosen: its rows, its title, and whether it is taken. */
export interface ChosenSection extends Part {
  header: boolean;
  title: string;
  taken: boolean;
  // Why it is left out, as the preview says it.
  reason?: string;
  // Left out because the file does not say whether its lines are posted: the user decides.
  ask?: boolean;
  // The columns its rows are read in: its own header's, or the nearest header's above it.
  columns: Columns | null;
}

export interface Chosen {
  // The first header row of the lines (of the sections left out, when no section is taken).
  header: { block: number; index: number };
  columns: Columns;
  parts: Part[];
  // The sections below the head, in file order.
  sections: ChosenSection[];
  // The rows above the lines that the account and the period are read from.
  head: (readonly Cell[])[];
  setAside: SetAsideTable[];
}

const HEADING_CHARS = 80;
const short = (text: string) => (text.length > HEADING_CHARS ? `${text.slice(0, HEADING_CHARS)}…` : text);

// Why a section is left out where the file does not settle it.
const UNSURE = "is not titled as the statement's posted lines: take it in if it is";
const BREAKS = "breaks the running balance of the statement's lines";
const NO_BALANCE = "carries no balance while the statement's lines do";
const ENDS_MET = "is not needed to carry the opening balance to the closing one";
const TOTALS = "is titled as a summary";
/** The sections that are the statement's head and lines; refuses what cannot be one statement. */
export function chooseLines(blocks: readonly Block[], rowNumber: (block: number, index: number) => number, date1904 = false): Chosen | null {
  const { sections, head } = sectionsOf(blocks, rowNumber, date1904);
  const parts: Part[] = [];
  const kept: Section[] = [];
  const setAside: SetAsideTable[] = [];
  const role = new Array<"head" | "lines" | "other">(sections.length).fill("other");
  const accounts = new Map<string, string>();
  let account: string | null = null;
  let first: Section | null = null;
  let cols: Columns | null = null;
  let lastLines: Section | null = null;
  let last = "other" as "lines" | "aside" | "other";
  // The blank row that ended the lines, named for the rows below it.
  let endedAt: number | null = null;

  const rowsOf = (s: Section) => {
    const out: (readonly Cell[])[] = [];
    const { rows } = blocks[s.block];
    for (let i = s.header ? s.from + 1 : s.from; i < s.to; i++) if (!rows.hidden?.(i)) out.push(rows.at(i) ?? []);
    return out;
  };
  // Rows with figures: what a left-out section is counted by.
  const figureRows = (s: Section) =>
    rowsOf(s).filter((r) => r.some((c) => typeof c === "number" || (typeof c === "string" && /\d/.test(c))) && !isHeaderRow(r) && !r.some((c) => typeof c === "string" && isPageText(c))).length;
  // Whether the section is a table of dated rows under its own header of the statement's columns.
  // Rows without one are not read in the statement's columns here: a table of totals' counts and
  // figures ("1", 2,000.00) would read as days of 1900.
  const dated = (s: Section): boolean => {
    const c = s.header ? columnMap(blocks[s.block].rows.at(s.from)!) : null;
    return c !== null && rowsOf(s).some((r) => dateAt(r, c.date, date1904) !== null || dateAt(r, c.valueDate, date1904) !== null);
  };
  // The nearest heading that names a kind of section; one naming a summary titles a table of
  // totals, not dated lines, unless the table is the statement's own.
  const kinds = new Map<Section, string | undefined>();
  const kindOf = (s: Section): string | undefined => {
    if (!kinds.has(s)) {
      const kind = s.heading.findLast(namesKind);
      kinds.set(s, kind !== undefined && SUMMARY.test(kind) && dated(s) ? undefined : kind);
    }
    return kinds.get(s);
  };
  const verdict = new Array<{ taken: boolean; reason?: string; listed?: string; ask?: boolean } | undefined>(sections.length);
  // Tables of totals (under a heading that names a summary, and the rows that go with them): no
  // row of theirs is read as a line, so none can be taken in.
  const totals = new Set<Section>();
  let asideTotals = false;
  const leaveOut = (s: Section, heading: string, reason = SUMMARY.test(heading) ? TOTALS : "is titled as items not yet posted") => {
    const rows = figureRows(s);
    verdict[sections.indexOf(s)] = { taken: false, reason };
    asideTotals = reason === TOTALS;
    if (asideTotals) totals.add(s);
    if (rows > 0 || s.header) {
      const table = { heading: short(heading), rows };
      setAside.push(table);
      asideOf.set(s, table);
    }
    last = "aside";
  };
  const asideOf = new Map<Section, SetAsideTable>();
  const widths = new Map<number, number>();
  const widthOf = (b: number) => {
    let w = widths.get(b);
    if (w === undefined) {
      w = 0;
      const { rows } = blocks[b];
      for (let i = 0; i < rows.length; i++) w = Math.max(w, rows.at(i)?.length ?? 0);
      widths.set(b, w);
    }
    return w;
  };
  // A row's effect on the balance and its balance, in cents, when it is dated.
  const figures = (row: readonly Cell[]) => {
    const c = cols!;
    if (!dateAt(row, c.date, date1904) && !dateAt(row, c.valueDate, date1904)) return null;
    const amount = (k: number) => (k < 0 ? null : readStatementAmount(row[k] ?? null));
    const debit = amount(c.debit);
    const credit = amount(c.credit);
    const balance = amount(c.balance);
    return { amount: Math.round((credit ?? 0) * 100) - Math.round(Math.abs(debit ?? 0) * 100), balance: balance === null ? null : Math.round(balance * 100) };
  };
  // Whether the section's balances carry on from the lines before it (in either order the file
  // runs); null when there are none to compare.
  const balancesFollow = (s: Section): boolean | null => {
    if (cols === null || cols.balance < 0) return null;
    let end: { amount: number; balance: number } | null = null;
    for (let p = kept.length - 1; p >= 0 && end === null; p--) {
      const before = rowsOf(kept[p]);
      for (let k = before.length - 1; k >= 0 && end === null; k--) {
        const f = figures(before[k]);
        if (f?.balance != null) end = { amount: f.amount, balance: f.balance };
      }
    }
    if (end === null) return null;
    let carried = 0;
    for (const row of rowsOf(s)) {
      const f = figures(row);
      if (f === null) continue;
      if (f.balance === null) {
        carried += f.amount;
        continue;
      }
      return f.balance === end.balance + carried + f.amount || end.balance === f.balance + carried + end.amount;
    }
    return null;
  };
  // What the running balance says of a section: its lines carry it on, break it, or carry none
  // while the statement's lines do; null when there is nothing to compare.
  const chainOf = (s: Section): true | string | null => {
    const follow = balancesFollow(s);
    if (follow !== null) return follow || BREAKS;
    if (cols === null || cols.balance < 0 || !kept.some((k) => rowsOf(k).some((r) => figures(r)?.balance != null))) return null;
    return rowsOf(s).some((r) => figures(r) !== null) ? NO_BALANCE : null;
  };
  // Whether a section without the header carries on the lines; a reason when the balance says no.
  const continues = (s: Section): boolean | string => {
    const sameColumns = s.block === lastLines!.block || widthOf(s.block) === widthOf(lastLines!.block);
    if (!sameColumns) return false;
    // The header stood alone (a table of its own): the first lines under its columns are its lines.
    if (!kept.some((k) => rowsOf(k).some((r) => figures(r) !== null))) return rowsOf(s).some((r) => figures(r) !== null);
    const chain = chainOf(s);
    // Untitled rows below the blank row that ends the lines are listed as such.
    if (typeof chain === "string" && s.blank && !s.table && s.heading.every(isPageText)) return false;
    if (chain !== null) return chain;
    // Nothing to compare: only what stands close by, without a blank row or a title between.
    return !s.blank && s.heading.every(isPageText);
  };
  // Left out for the user to decide, named by its title.
  const ask = (s: Section, k: number, heading: string) => {
    leaveOut(s, heading, SUMMARY.test(heading) ? TOTALS : UNSURE);
    verdict[k]!.ask = !SUMMARY.test(heading);
  };
  // A section named by its first row's text, where no title names it.
  const rowText = (s: Section) =>
    (rowsOf(s).find((r) => !isBlankRow(r)) ?? [])
      .map(cellText)
      .filter((t) => t.trim() !== "")
      .join(" ");
  // Without running balances, the file's opening and closing balances settle the sections left
  // to the user: those whose lines carry the one to the other are posted.
  function settleByEnds() {
    const asked = sections.flatMap((s, k) => (verdict[k]?.ask ? [k] : []));
    if (asked.length === 0 || cols === null || kept.some((s) => rowsOf(s).some((r) => figures(r)?.balance != null))) return;
    // A line has more than a label and its figure: a workbook's figure cell beside "Closing
    // Balance" stands in the value date column, where a number reads as a serial day.
    const ends = balanceEnds(blocks, (r) => r.filter((c) => cellText(c).trim() !== "").length > 2 && figures(r) !== null);
    if (ends === null) return;
    const sum = (s: Section) => rowsOf(s).reduce((t, r) => t + (figures(r)?.amount ?? 0), 0);
    const base = ends.opening + kept.reduce((t, s) => t + sum(s), 0);
    const take = (k: number) => {
      const s = sections[k];
      role[k] = "lines";
      verdict[k] = { taken: true };
      const table = asideOf.get(s);
      if (table) setAside.splice(setAside.indexOf(table), 1);
      const at = parts.findIndex((p) => p.block > s.block || (p.block === s.block && p.from > s.from));
      parts.splice(at < 0 ? parts.length : at, 0, { block: s.block, from: s.from, to: s.to });
    };
    if (base === ends.closing) {
      for (const k of asked) verdict[k] = { taken: false, reason: ENDS_MET };
      return;
    }
    if (base + asked.reduce((t, k) => t + sum(sections[k]), 0) === ends.closing) asked.forEach(take);
    else {
      const fits = asked.filter((k) => base + sum(sections[k]) === ends.closing);
      if (fits.length === 1) take(fits[0]);
    }
  }
  const addAccount = (a: string) => {
    if (![...accounts.values()].some((known) => sameAccount(known, a))) accounts.set(accountKey(a), a);
  };
  const keep = (s: Section, k: number) => {
    role[k] = "lines";
    verdict[k] = { taken: true };
    kept.push(s);
    parts.push({ block: s.block, from: s.from, to: s.to });
    lastLines = s;
    last = "lines";
    endedAt = null;
  };

  for (let k = 0; k < sections.length; k++) {
    const s = sections[k];
    // The nearest heading line that names a kind of section titles it.
    const kind = kindOf(s);
    const notLines = kind !== undefined && NOT_LINES.test(kind) ? kind : undefined;
    if (s.header) {
      if (notLines !== undefined) {
        leaveOut(s, notLines);
        continue;
      }
      account = s.account ?? account;
      if (account !== null) addAccount(account);
      if (first === null) {
        first = s;
        cols = columnMap(blocks[s.block].rows.at(s.from)!);
        keep(s, k);
        continue;
      }
      // Another table of lines: titled as posted, or carrying on the running balance, or after
      // page text alone; what the file does not settle, the user decides.
      const chain = kind !== undefined ? true : chainOf(s);
      const titled = s.heading.find((t) => !isPageText(t));
      if (chain === true || (chain === null && titled === undefined)) keep(s, k);
      else if (chain !== null) leaveOut(s, titled ?? "", chain);
      else ask(s, k, titled!);
      continue;
    }
    if (first === null) {
      // A summary that holds the account or the period is the statement's head.
      if (notLines !== undefined && !(SUMMARY.test(notLines) && (s.account !== null || rowsOf(s).some((r) => r.some((c) => typeof c === "string" && PERIOD_WORD.test(c)))))) {
        leaveOut(s, notLines);
        continue;
      }
      role[k] = "head";
      account = s.account ?? account;
      continue;
    }
    // A remark within the lines ("Cheque held for clearing") is no title: the balances carry on under it.
    if (notLines !== undefined && !(last === "lines" && !s.blank && balancesFollow(s) === true)) {
      leaveOut(s, notLines);
      continue;
    }
    if (endedAt === null && last === "lines") endedAt = s.blankAt;
    if (s.account !== null && (account === null || !sameAccount(s.account, account))) {
      // Another account's details; its lines here, without a header, are its own.
      account = s.account;
      if (rowsOf(s).some((r) => figures(r) !== null)) addAccount(account);
      verdict[k] = { taken: false, reason: `is another account's (${account})` };
      last = "other";
      continue;
    }
    // The details of the account whose lines these are (a page's footer or head).
    if (s.details && !rowsOf(s).some((r) => figures(r) !== null)) {
      verdict[k] = { taken: false, reason: "is the account's details" };
      continue;
    }
    if (kind !== undefined && notLines === undefined) {
      keep(s, k);
      continue;
    }
    const titled = s.heading.find((t) => !isPageText(t));
    if (last === "aside" && titled === undefined) {
      const rows = figureRows(s);
      if (asideTotals) totals.add(s);
      if (setAside.length > 0) setAside[setAside.length - 1].rows += rows;
      verdict[k] = { taken: false, reason: setAside.length > 0 ? `goes with "${setAside[setAside.length - 1].heading}"` : "goes with the section left out above it" };
      continue;
    }
    const carries = continues(s);
    if (carries === true) {
      keep(s, k);
      continue;
    }
    if (typeof carries === "string") {
      leaveOut(s, titled ?? rowText(s), carries);
      continue;
    }
    if (titled !== undefined) {
      ask(s, k, titled);
      continue;
    }
    if (s.table && !s.blank) {
      leaveOut(s, rowText(s), "is a table without the statement's columns");
      continue;
    }
    // Below the blank row that ends the lines: its rows are listed.
    const listed = `below the blank row ${endedAt ?? s.blankAt} that ends the table`;
    parts.push({ block: s.block, from: s.from, to: s.to, listed });
    verdict[k] = { taken: false, reason: `is ${listed}`, listed };
    last = "other";
  }

  settleByEnds();

  // Every section below the head, with the columns its rows are read in.
  const out: ChosenSection[] = [];
  let near: Columns | null = null;
  sections.forEach((s, k) => {
    if (s.header) near = columnMap(blocks[s.block].rows.at(s.from)!);
    if (role[k] === "head") return;
    const v = verdict[k] ?? { taken: false, reason: "is not the statement's lines" };
    // As the file writes it: the heading that names its kind, else the nearest title above it.
    const title = kindOf(s) ?? s.heading.findLast((t) => !isPageText(t) && !PERIOD_WORD.test(t) && titleOf(t) !== null) ?? "";
    out.push({ block: s.block, from: s.from, to: s.to, header: s.header, title: short(title), ...v, columns: role[k] === "lines" ? cols : totals.has(s) ? null : near });
  });

  if (first === null) {
    // No section is the lines as the file reads: those with the header are offered, left out.
    const offered = sections.find((s) => s.header);
    if (offered === undefined) return null;
    first = offered;
    cols = columnMap(blocks[offered.block].rows.at(offered.from)!);
  }
  if (accounts.size > 1) {
    throw new Error(`The file holds the lines of ${accounts.size} accounts (${[...accounts.values()].join(", ")}): export one account's statement at a time`);
  }
  // The head: the file's first rows above the lines, but for rows of sections left out.
  const firstAt = sections.indexOf(first);
  const headRows: (readonly Cell[])[] = [];
  for (const item of head) {
    if (item.section === firstAt) break;
    if (item.section < 0 || role[item.section] === "head") headRows.push(item.cells);
  }
  const f = first as Section;
  return { header: { block: f.block, index: f.from }, columns: cols!, parts, sections: out, head: headRows, setAside };
}
