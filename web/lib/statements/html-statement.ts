// Which tables of a bank's HTML page are the statement's lines. Such a page holds more than its
// lines: the account and the period, pending or held items, other accounts, summaries, each in
// tables of their own, and the lines themselves at times split over several tables by page text.
// The tables before the first header are kept as the statement's head (the account, the period);
// tables with the statement's header are its lines unless their title (the line above them, their
// caption or their first row) names what is not posted or a summary; a "Pending" title row under
// the header sets the rows under it aside, up to a title row naming posted lines; a table after
// the lines without a header continues them only when nothing or page text stands between. What
// is left out is named with the rows it holds; the lines of more than one account refuse the file.
import { cellText, type Cell } from "./cells";
import type { HtmlTable } from "./html-tables";
import { isHeaderRow } from "./sheet";
import type { SetAsideTable } from "./statement";

const HEADING_CHARS = 80;
// Titles of what is not the statement's posted lines.
// "Account held with …" names the bank, not held items.
const NOT_LINES = /\b(?:pending|on hold|holds?|held(?!\s+(?:with|at|by|in)\b)|unposted|not (?:yet )?posted|summary)\b/i;
// A title row under the header that takes the posted lines up again after a pending section.
const POSTED = /\b(?:posted|cleared|booked|completed)\b/i;
// Page text between two parts of one table ("Page 1 of 2").
const PAGE_TEXT = /\bpage\s*\d+\b/i;
// An account's details: its number in the same text or the next cell of its row.
const ACCOUNT = /^\s*account\s*(?:number|no\.?|#)\s*:?\s*([\w-]*\d[\w-]*)?/i;

const hasFigure = (row: readonly Cell[]) => row.some((c) => typeof c === "number" || (typeof c === "string" && /\d/.test(c)));
const figureRows = (rows: readonly (readonly Cell[])[]) => rows.filter((r) => hasFigure(r) && !isHeaderRow(r)).length;
const short = (text: string) => (text.length > HEADING_CHARS ? `${text.slice(0, HEADING_CHARS)}…` : text);

// The one text a row holds, when it holds one alone (a section's title row).
function loneText(row: readonly Cell[] | undefined): { text: string; col: number } | null {
  let found: { text: string; col: number } | null = null;
  for (let c = 0; c < (row?.length ?? 0); c++) {
    const t = cellText(row![c]).trim();
    if (t === "") continue;
    if (found || typeof row![c] !== "string") return null;
    found = { text: t, col: c };
  }
  return found;
}

// The account number a row's cells give, where a cell begins with the account's label.
function accountIn(rows: readonly (readonly Cell[])[]): string | null {
  let found: string | null = null;
  for (const row of rows) {
    for (let c = 0; c < row.length; c++) {
      const m = ACCOUNT.exec(cellText(row[c]));
      if (!m) continue;
      const next = row.slice(c + 1).map((v) => cellText(v).trim()).find((t) => t !== "");
      const number = m[1] ?? (next && /\d/.test(next) ? next.split(/\s+/)[0] : undefined);
      if (number) found = number;
    }
  }
  return found;
}

// Rows from..to of a table, with the merges that start among them.
function part(t: HtmlTable, from: number, to: number): HtmlTable {
  const merges = t.merges
    .filter((m) => m.s.r >= from && m.s.r < to)
    .map((m) => ({ s: { r: m.s.r - from, c: m.s.c }, e: { r: Math.min(m.e.r, to - 1) - from, c: m.e.c } }));
  return { heading: t.heading, rows: t.rows.slice(from, to), merges };
}

export interface StatementTables {
  // The tables the statement is read from, one under another.
  kept: HtmlTable[];
  setAside: SetAsideTable[];
}

/** The tables holding the statement (its head and its lines), and those left out. */
export function statementTables(tables: readonly HtmlTable[]): StatementTables {
  const kept: HtmlTable[] = [];
  const setAside: SetAsideTable[] = [];
  // The accounts whose lines are kept, and the account the page names at this point.
  const accounts = new Set<string>();
  let account: string | null = null;
  let seenLines = false;
  // What a table without a title of its own continues.
  let last = null as "lines" | "aside" | null;
  const leaveOut = (heading: string, rows: number) => {
    setAside.push({ heading: short(heading), rows });
    last = "aside";
  };

  for (const t of tables) {
    const headerAt = t.rows.findIndex((r) => isHeaderRow(r));
    // The table's title: the line right above it (or its caption), or its first row alone.
    const above = t.heading === "" ? [] : t.heading.split("\n");
    const title = above.at(-1) ?? "";
    const firstRow = headerAt === 0 ? null : loneText(t.rows[0])?.text;
    const headingAccount = above.map((line) => ACCOUNT.exec(line.replace(/^.*?(?=\baccount\b)/i, ""))?.[1]).findLast((a) => a !== undefined) ?? null;
    const named = headerAt < 0 ? (headingAccount ?? accountIn(t.rows)) : null;
    // Before the first header, a table is the statement's head (its account, its period, a
    // summary): none of its rows can be a line.
    if (headerAt < 0 && !seenLines) {
      account = named ?? account;
      kept.push(t);
      continue;
    }
    const notLines = [title, firstRow].find((x) => x && NOT_LINES.test(x));
    if (notLines) {
      leaveOut(notLines, figureRows(t.rows));
      continue;
    }
    if (headerAt < 0) {
      const anotherAccount = named !== null && named !== account;
      if (named !== null) account = named;
      if (!anotherAccount && last === "lines" && (t.heading === "" || above.some((line) => PAGE_TEXT.test(line)))) kept.push(t);
      else if (!anotherAccount && last === "aside" && t.heading === "") setAside[setAside.length - 1].rows += figureRows(t.rows);
      else leaveOut(title || firstRow || t.rows.map(loneText).find((x) => x)?.text || "", figureRows(t.rows));
      continue;
    }
    account = headingAccount ?? accountIn(t.rows.slice(0, headerAt)) ?? account;
    if (account !== null) accounts.add(account);
    seenLines = true;
    // A title row under the header naming what is not posted sets the rows under it aside, up to
    // a title row naming posted lines. A title stands in the first column or spans columns; a
    // narration's second row stands in its own column.
    const titleOf = (r: number): string | null => {
      const title = loneText(t.rows[r]);
      const spans = title !== null && t.merges.some((m) => m.s.r === r && m.s.c === title.col && m.e.c > m.s.c);
      return title !== null && (title.col === 0 || spans) ? title.text : null;
    };
    let from = 0;
    let aside: { heading: string; from: number } | null = null;
    for (let r = headerAt + 1; r < t.rows.length; r++) {
      const title = titleOf(r);
      if (title === null) continue;
      if (aside === null && NOT_LINES.test(title)) {
        kept.push(part(t, from, r));
        aside = { heading: title, from: r + 1 };
      } else if (aside !== null && !NOT_LINES.test(title) && POSTED.test(title)) {
        leaveOut(aside.heading, figureRows(t.rows.slice(aside.from, r)));
        aside = null;
        from = r + 1;
      }
    }
    if (aside !== null) leaveOut(aside.heading, figureRows(t.rows.slice(aside.from)));
    else {
      kept.push(from === 0 ? t : part(t, from, t.rows.length));
      last = "lines";
    }
  }
  if (accounts.size > 1) {
    throw new Error(`The file holds the lines of ${accounts.size} accounts (${[...accounts].join(", ")}): export one account's statement at a time`);
  }
  return { kept, setAside };
}
