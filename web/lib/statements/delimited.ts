// A CSV (or tab-, semicolon- or bar-separated) file's rows, each cell as written, read by
// papaparse: a quoted cell may hold separators, quotes written twice and line ends.
import Papa from "papaparse";

import type { Cell } from "./cells";
import { isHeaderRow } from "./columns";

const SEPARATORS = [",", ";", "\t", "|"];
// Rows read to choose the separator, and lines under the header compared with it.
const PREVIEW_ROWS = 500;
const PREVIEW_CHARS = 1 << 18;
const COMPARED_LINES = 50;

// Blanks between a separator (or a line's start) and a quote are passed over, so `a, "b,c"` is
// two cells, as spreadsheet programs read it; papaparse would read the quote as text.
function unspaced(text: string, sep: string): string {
  const blanks = sep === "\t" ? " " : " \t";
  const escaped = sep.replace(/[|\\]/g, "\\$&");
  if (!new RegExp(`(^|${escaped}|[\\r\\n])[${blanks}]+"`).test(text)) return text;
  const out: string[] = [];
  let from = 0;
  let quoted = false;
  let atStart = true;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (!quoted && atStart && blanks.includes(ch)) {
      let j = i;
      while (j < text.length && blanks.includes(text[j])) j++;
      if (text[j] === '"') {
        out.push(text.slice(from, i));
        from = j;
        i = j;
      }
    }
    if (text[i] === '"') quoted = !quoted;
    atStart = !quoted && (text[i] === sep || text[i] === "\n" || text[i] === "\r");
  }
  out.push(text.slice(from));
  return out.join("");
}

const parsed = (text: string, sep: string, preview = 0): string[][] =>
  Papa.parse<string[]>(unspaced(text, sep), { delimiter: sep, preview, skipEmptyLines: false }).data;

// How well a separator splits the file: the lines under its header row with as many fields as
// the header; -1 when it gives no header row.
function fit(text: string, sep: string): number {
  const rows = parsed(text.slice(0, PREVIEW_CHARS), sep, PREVIEW_ROWS);
  const headerAt = rows.findIndex((r) => isHeaderRow(r));
  if (headerAt < 0) return -1;
  const width = rows[headerAt].length;
  return rows
    .slice(headerAt + 1)
    .filter((r) => r.some((c) => c.trim() !== ""))
    .slice(0, COMPARED_LINES)
    .filter((r) => r.length === width).length;
}

// The separator that gives the header row and the lines the same number of fields; without a
// header row under any, papaparse's own guess.
function separatorOf(text: string): string {
  let best = "";
  let most = -1;
  for (const sep of SEPARATORS) {
    const n = fit(text, sep);
    if (n > most) [best, most] = [sep, n];
  }
  if (best !== "") return best;
  return Papa.parse(text.slice(0, PREVIEW_CHARS), { delimitersToGuess: SEPARATORS, preview: PREVIEW_ROWS }).meta.delimiter || ",";
}

/** The rows of a delimited text; a first line "sep=;" names the separator. */
export function readDelimited(raw: string): Cell[][] {
  let text = raw;
  let sep: string;
  const named = /^sep=(.)\r?\n/.exec(text);
  if (named) {
    sep = named[1];
    text = text.slice(named[0].length);
  } else sep = separatorOf(text);
  const rows = parsed(text, sep);
  // The line end after the last line starts no row.
  if (rows.length > 0 && rows[rows.length - 1].length === 1 && rows[rows.length - 1][0] === "") rows.pop();
  return rows.map((row) => row.map((v) => (v === "" ? null : v)));
}
