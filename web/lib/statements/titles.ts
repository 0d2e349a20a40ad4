// What a heading line of a statement file names: a kind of section (items not yet posted, posted
// lines, a summary), or page text between two parts of the lines. A title row is a lone text
// without amounts; it may carry a count, an amount in brackets, a date or a time.
import type { Cell } from "./cells";
import { accountInText } from "./accounts";

// Titles of what is not the statement's posted lines. "Account held with …" names the bank.
const NOT_LINES_TITLE =
  /\b(?:pending|on hold|holds?|held(?!\s+(?:with|at|by|in)\b)|unposted|un-posted|not (?:yet )?(?:posted|cleared)|to be (?:posted|cleared)|awaiting|uncleared|authori[sz]ations?|blocked|earmark(?:ed|s)?|in process|memo|future[- ]dated|forward[- ]dated|summary)\b/i;
export const SUMMARY = /\bsummary\b/i;
// A title that takes the posted lines up again after a pending section.
const POSTED_TITLE = /\b(?:posted|cleared|booked|completed|settled)\b/i;
// A note that a kind of section is absent or left out names no section.
const LEFT_OUT_NOTE = /\b(?:there (?:are|is|were) no|no (?:\p{L}+ ){0,2}(?:transactions|items|entries|authori[sz]ations)|not (?:included|shown|listed|part of)|excluded|exclusive of)\b/iu;
// A heading line that names a kind of section: a title, not a note.
export const NOT_LINES = { test: (t: string) => NOT_LINES_TITLE.test(t) && !LEFT_OUT_NOTE.test(t) && titleOf(t) !== null };
const POSTED = { test: (t: string) => POSTED_TITLE.test(t) && !NOT_LINES_TITLE.test(t) && !LEFT_OUT_NOTE.test(t) && titleOf(t) !== null };
export const namesKind = (t: string) => NOT_LINES.test(t) || POSTED.test(t);
// What a title may carry beside its words: a count ("(2)", "- 2 items", ": 2", "2 Pending …"), an
// amount in brackets ("(AED 155.75)"), a date or a time ("as at 31.05.2026 14:30", "January 2025").
const DAY_DATES = /\b\d{1,2}[/.-](?:\d{1,2}|\p{L}{3,9})[/.-]\d{2,4}\b|\b\d{4}-\d{2}-\d{2}\b/gu;
const COUNT_WORDS = "(?:items?|transactions?|entries|lines|records)";
const TITLE_FIGURES = new RegExp(
  [
    DAY_DATES.source,
    String.raw`\b(?:\d{1,2}\s+)?(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\p{L}*\.?,?\s+(?:\d{1,2},?\s+)?\d{4}\b`,
    String.raw`\b\d{1,2}:\d{2}(?::\d{2})?(?:\s*[ap]\.?m\.?)?\b`,
    String.raw`\(\s*(?:\p{Lu}{3}\s*)?-?[\d,]*\d(?:\.\d+)?(?:\s*\p{Lu}{3})?(?:\s+${COUNT_WORDS})?\s*\)`,
    String.raw`[-–:]\s*\d{1,4}(?:\s+${COUNT_WORDS})?\s*$`,
    String.raw`^\d{1,4}\s+(?=\p{L})`,
    String.raw`\b\d{1,4}\s+${COUNT_WORDS}\b`,
  ].join("|"),
  "giu",
);
// Page text between two parts of the lines ("Page 1 of 2").
const PAGE_TEXT = /\bpage\s*\d+\b/i;
export const PERIOD_WORD = /\bperiod\b/i;
// Page text and an account's own details above a part of its lines.
export const isPageText = (line: string) => PAGE_TEXT.test(line) || accountInText(line) !== null;

// One text alone in a row, standing in the first column or spanning columns; in any other column
// (over the narration) only when it names a kind of section, as a narration's second row stands in
// its own column too.
export function loneText(row: readonly Cell[], spans: (col: number) => boolean): string | null {
  let found: string | null = null;
  let col = -1;
  for (let c = 0; c < row.length; c++) {
    const v = row[c];
    if (v === null || v === undefined || (typeof v === "string" && v.trim() === "")) continue;
    if (found !== null || typeof v !== "string") return null;
    found = v.trim();
    col = c;
  }
  if (found === null || (col !== 0 && !spans(col) && !namesKind(found))) return null;
  return found;
}

// A title row: a lone text without amounts or references, nor a "label: value" form; it may carry
// a count, an amount in brackets, a date or a time.
export function titleOf(text: string | null): string | null {
  if (text === null) return null;
  const words = text.replace(TITLE_FIGURES, " ");
  // A date alone is no title ("January 2025" is).
  if (/\d/.test(words) || !/\p{L}/u.test(text.replace(DAY_DATES, " ")) || /:\s*\S/.test(words)) return null;
  return text;
}
