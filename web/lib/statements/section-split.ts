// A file's rows split into sections: at blank rows, title rows, account rows and header rows, each
// section with the heading lines above it and the account they name; the file's first rows are
// kept for the statement's head. The chooser (sections.ts) picks among them.
import { accountInLines, accountInText, ACCOUNT_LABEL } from "./accounts";
import { cellText, readStatementDate, type Cell } from "./cells";
import { columnMap, isBlankRow, isHeaderRow, type Columns } from "./columns";
import type { Block } from "./sections";
import { loneText, namesKind, titleOf } from "./titles";

// The rows at the file's top that the account and the period are read from.
export const HEAD_ROWS = 12;

export const dateAt = (row: readonly Cell[], c: number, date1904: boolean) => (c < 0 ? null : readStatementDate(row[c] ?? null, date1904));

// The account a row of details names: not a line (no date), not a narration's second row.
function accountRow(row: readonly Cell[], cols: Columns | null, date1904: boolean): string | null {
  for (let c = 0; c < row.length; c++) {
    const v = row[c];
    if (typeof v !== "string" || (cols !== null && c === cols.description) || !ACCOUNT_LABEL.test(v)) continue;
    const next = row.slice(c + 1).map(cellText).find((t) => t.trim() !== "");
    const account = accountInText(v, next);
    if (account === null) continue;
    if (cols !== null && (dateAt(row, cols.date, date1904) || dateAt(row, cols.valueDate, date1904))) return null;
    return account;
  }
  return null;
}

export interface Section {
  block: number;
  from: number;
  to: number;
  heading: string[];
  header: boolean;
  // A blank row, or a table's end, stands between it and the section before.
  blank: boolean;
  table: boolean;
  // The sheet row of the first blank row before it.
  blankAt: number | null;
  account: string | null;
  // Opened by a row of an account's details.
  details: boolean;
}

interface HeadItem {
  cells: readonly Cell[];
  // The section the row belongs to; -1 for heading text, title rows and blank rows.
  section: number;
}

/** The sections of the blocks, in file order, and the file's first rows. */
export function sectionsOf(blocks: readonly Block[], rowNumber: (block: number, index: number) => number, date1904: boolean) {
  const sections: Section[] = [];
  const head: HeadItem[] = [];
  let heading: string[] = [];
  let blank = false;
  let table = false;
  let blankAt: number | null = null;
  let cols: Columns | null = null;
  let cur = null as Section | null;
  // Rows under the current section's header so far are all blank (spacers).
  let onlyHeader = false;
  let position = 0;
  const note = (cells: readonly Cell[], section: number) => {
    if (position < HEAD_ROWS) head.push({ cells, section });
    position++;
  };
  // A heading that names a kind of section takes the place of one before it that titled nothing.
  const addHeading = (text: string) => {
    if (namesKind(text)) heading = heading.filter((t) => !namesKind(t));
    heading.push(text);
  };
  const open = (block: number, from: number, header: boolean): Section => {
    cur = { block, from, to: from + 1, heading, header, blank, table, blankAt, account: accountInLines(heading), details: false };
    sections.push(cur);
    heading = [];
    blank = table = false;
    blankAt = null;
    return cur;
  };

  blocks.forEach((block, b) => {
    cur = null;
    if (b > 0) table = true;
    for (const line of (block.heading ?? "").split("\n")) {
      const text = line.trim();
      if (text === "") continue;
      addHeading(text);
      // A page's text lines above its tables are not counted as the head's rows.
      if (position < HEAD_ROWS) head.push({ cells: [text], section: -1 });
    }
    const { rows } = block;
    for (let i = 0; i < rows.length; i++) {
      // A hidden row holds nothing.
      if (rows.hidden?.(i)) continue;
      const row = rows.at(i) ?? [];
      const covered = rows.merged?.(i);
      if (!covered && isBlankRow(row)) {
        if (position < HEAD_ROWS) note([], -1);
        else position++;
        // A spacer row right under the header does not end the section.
        if (cur !== null && onlyHeader) continue;
        blankAt ??= rowNumber(b, i);
        // A heading over nothing titles nothing past a blank row.
        if (cur === null) heading = heading.filter((t) => !namesKind(t));
        cur = null;
        blank = true;
        continue;
      }
      if (!covered && isHeaderRow(row)) {
        open(b, i, true);
        cols = columnMap(row);
        onlyHeader = true;
        note(row, sections.length - 1);
        continue;
      }
      const text = covered ? null : loneText(row, (c) => rows.spans?.(i, c) ?? false);
      const title = titleOf(text);
      if (title !== null) {
        cur = null;
        addHeading(title);
        note(row, -1);
        continue;
      }
      const account = accountRow(row, cols, date1904);
      // A note between a title and what it titles (with figures or not) leaves the title in place.
      if (text !== null && account === null && cur === null && heading.some(namesKind)) {
        note(row, -1);
        continue;
      }
      // A line under an account's details starts the lines again.
      const line = (cur as Section | null)?.details === true && cols !== null && (dateAt(row, cols.date, date1904) !== null || dateAt(row, cols.valueDate, date1904) !== null);
      const s: Section = account !== null || line || cur === null ? open(b, i, false) : cur;
      s.to = i + 1;
      if (account !== null) {
        s.account = account;
        s.details = true;
      }
      onlyHeader = false;
      note(row, sections.length - 1);
    }
  });
  return { sections, head };
}
