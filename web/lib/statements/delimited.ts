// A CSV (or tab- or semicolon-separated) file's rows, each cell as written. A quoted cell may
// hold separators, quotes written twice and line ends; blanks before its opening quote are
// passed over, so `a, "b,c"` is two cells, as spreadsheet programs read it.
import type { Cell } from "./cells";

const SEPARATORS = [",", ";", "\t", "|"];

// The separator of the file's first lines: the one found most often outside quotes.
function separatorOf(text: string): string {
  const head = text.slice(0, 4096);
  const counts = new Map<string, number>();
  let quoted = false;
  for (const ch of head) {
    if (ch === '"') quoted = !quoted;
    else if (!quoted && SEPARATORS.includes(ch)) counts.set(ch, (counts.get(ch) ?? 0) + 1);
  }
  let best = ",";
  let most = 0;
  for (const sep of SEPARATORS) {
    const n = counts.get(sep) ?? 0;
    if (n > most) [best, most] = [sep, n];
  }
  return best;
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
  const rows: Cell[][] = [];
  let row: Cell[] = [];
  let i = 0;
  const n = text.length;
  const push = (v: string) => row.push(v === "" ? null : v);
  while (i < n) {
    // One cell from i.
    let j = i;
    while (j < n && (text[j] === " " || text[j] === "\t") && text[j] !== sep) j++;
    if (text[j] === '"') {
      let value = "";
      let k = j + 1;
      for (;;) {
        const q = text.indexOf('"', k);
        if (q < 0) {
          value += text.slice(k);
          k = n;
          break;
        }
        value += text.slice(k, q);
        if (text[q + 1] === '"') {
          value += '"';
          k = q + 2;
        } else {
          k = q + 1;
          break;
        }
      }
      // Text after the closing quote, up to the separator, belongs to the cell too.
      let e = k;
      while (e < n && text[e] !== sep && text[e] !== "\n" && text[e] !== "\r") e++;
      push(value + text.slice(k, e).trim());
      i = e;
    } else {
      let e = i;
      while (e < n && text[e] !== sep && text[e] !== "\n" && text[e] !== "\r") e++;
      push(text.slice(i, e));
      i = e;
    }
    if (i >= n) break;
    if (text[i] === sep) {
      i++;
      if (i >= n) push("");
      continue;
    }
    // A line end: \r\n, \n or \r.
    if (text[i] === "\r" && text[i + 1] === "\n") i++;
    i++;
    rows.push(row);
    row = [];
  }
  if (row.length > 0) rows.push(row);
  return rows;
}
