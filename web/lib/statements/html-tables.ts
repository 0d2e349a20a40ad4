// The tables of an HTML page saved as a workbook, read as a spreadsheet program shows them: each
// cell's text as the page shows it (entities decoded, blanks folded, line breaks and block
// elements as word breaks), <th> cells like <td>, and cells spanning rows or columns placed as a
// browser lays them out, the span kept as a merged range. The text before each table is its
// heading.
import type { Cell } from "./cells";
import type { CellRange } from "./merges";
import { CP1252_HIGH } from "./text-file";

export interface HtmlTable {
  // The page's text between the previous table (or the page's start) and this one, and its caption.
  heading: string;
  rows: Cell[][];
  merges: CellRange[];
}

// Spans past these are cut: a page cannot make the reader walk millions of empty cells.
const MAX_COLSPAN = 1000;
const MAX_ROWSPAN = 65534;

const NAMED: Record<string, string> = {
  nbsp: "\u00a0", amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", ndash: "–", mdash: "—", minus: "−",
  lsquo: "‘", rsquo: "’", sbquo: "‚", ldquo: "“", rdquo: "”", bdquo: "„", hellip: "…", bull: "•", middot: "·",
  euro: "€", pound: "£", yen: "¥", cent: "¢", curren: "¤", copy: "©", reg: "®", trade: "™", deg: "°", plusmn: "±",
  times: "×", divide: "÷", sect: "§", para: "¶", laquo: "«", raquo: "»", shy: "\u00ad", ensp: "\u2002",
  emsp: "\u2003", thinsp: "\u2009", zwnj: "\u200c", zwj: "\u200d", lrm: "\u200e", rlm: "\u200f", dagger: "†",
  iexcl: "¡", iquest: "¿", ordf: "ª", ordm: "º", micro: "µ", frac14: "¼", frac12: "½", frac34: "¾", sup1: "¹",
  sup2: "²", sup3: "³", acute: "´", cedil: "¸", uml: "¨", macr: "¯", not: "¬", brvbar: "¦", szlig: "ß",
};
// The Latin-1 letters by their entity names (&Eacute; &ccedil; ...).
const LETTERS: [string, string, string][] = [
  ["grave", "AEIOUaeiou", "ÀÈÌÒÙàèìòù"],
  ["acute", "AEIOUYaeiouy", "ÁÉÍÓÚÝáéíóúý"],
  ["circ", "AEIOUaeiou", "ÂÊÎÔÛâêîôû"],
  ["tilde", "ANOano", "ÃÑÕãñõ"],
  ["uml", "AEIOUaeiouy", "ÄËÏÖÜäëïöüÿ"],
  ["ring", "Aa", "Åå"],
  ["cedil", "Cc", "Çç"],
  ["slash", "Oo", "Øø"],
];
for (const [suffix, bases, letters] of LETTERS) [...bases].forEach((b, i) => (NAMED[b + suffix] = letters[i]));
Object.assign(NAMED, { AElig: "Æ", aelig: "æ", ETH: "Ð", eth: "ð", THORN: "Þ", thorn: "þ", OElig: "Œ", oelig: "œ", Scaron: "Š", scaron: "š" });

// Character references 128 to 159 name the windows-1252 characters, as browsers read them.
function codePoint(n: number): string {
  if (n >= 0x80 && n <= 0x9f) return CP1252_HIGH[n - 0x80];
  if (n === 0 || n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) return "\ufffd";
  return String.fromCodePoint(n);
}

const ENTITY = /&(?:#(\d{1,8})|#[xX]([\da-fA-F]{1,7})|([A-Za-z][A-Za-z\d]{1,31}));?/g;
/** Text with its character references (&#39; &#x2013; &nbsp; &eacute;) decoded. */
export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(ENTITY, (whole, dec: string | undefined, hex: string | undefined, name: string | undefined) => {
    if (dec !== undefined) return codePoint(Number(dec));
    if (hex !== undefined) return codePoint(parseInt(hex, 16));
    return NAMED[name!] ?? whole;
  });
}

// Elements after which a browser starts a new line (or a new cell's text starts): in a cell, a
// word break; elsewhere the heading's parts are kept apart by one blank.
const BREAKS = new Set([
  "br", "p", "div", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "pre", "blockquote",
  "address", "section", "article", "header", "footer", "nav", "aside", "main", "figure", "figcaption", "center",
  "form", "fieldset", "legend", "table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot", "option", "title",
]);
// Elements whose content a page never shows.
const HIDDEN = /<(script|style|title|template|noscript|xml)\b[^>]*>[\s\S]*?<\/\1\s*>/gi;
const TAG = /<(\/?)([A-Za-z][\w:-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|<!--[\s\S]*?(?:-->|$)|<![^>]*>|<\?[^>]*>/g;

// Collects a piece of text the way a browser shows it: blank runs folded to one, word breaks at
// block boundaries; a no-break space is kept (and shown as a blank).
class TextRun {
  private parts: string[] = [];
  private pendingBreak = false;
  add(raw: string) {
    const text = decodeEntities(raw.replace(/[ \t\r\n\f]+/g, " "));
    if (text === "") return;
    if (this.pendingBreak && this.parts.length > 0 && !/^ /.test(text)) this.parts.push(" ");
    this.pendingBreak = false;
    this.parts.push(text);
  }
  wordBreak() {
    this.pendingBreak = true;
  }
  text(): string {
    return this.parts.join("").replace(/ {2,}/g, " ").replace(/\u00a0/g, " ").trim();
  }
  clear() {
    this.parts = [];
    this.pendingBreak = false;
  }
}

const ROWSPAN = /\browspan\s*=\s*["']?\s*(\d+)/i;
const COLSPAN = /\bcolspan\s*=\s*["']?\s*(\d+)/i;
const spanOf = (attrs: string, pattern: RegExp, max: number): number => {
  const m = attrs.length > 7 ? pattern.exec(attrs) : null;
  const n = m ? Number(m[1]) : 1;
  return n >= 1 ? Math.min(n, max) : 1;
};

interface Building {
  heading: string;
  caption: TextRun;
  rows: Cell[][];
  merges: CellRange[];
  // Per row below, the columns already taken by a cell spanning rows from above.
  taken: Map<number, Set<number>>;
  row: number;
  col: number;
  cell: TextRun | null;
  cellAt: { r: number; c: number; rowspan: number; colspan: number } | null;
  inCaption: boolean;
}

/** The page's top-level tables, in page order. */
export function readHtmlTables(html: string): HtmlTable[] {
  const page = html.replace(HIDDEN, " ");
  const tables: HtmlTable[] = [];
  const between = new TextRun();
  let t: Building | null = null;
  // Tables inside a table's cell are read as part of that cell's text.
  let nested = 0;

  const closeCell = () => {
    if (!t?.cell || !t.cellAt) return;
    const text = t.cell.text();
    const { r, c, rowspan, colspan } = t.cellAt;
    const row = (t.rows[r] ??= []);
    while (row.length < c) row.push(null);
    row[c] = text === "" ? null : text;
    if (rowspan > 1 || colspan > 1) t.merges.push({ s: { r, c }, e: { r: r + rowspan - 1, c: c + colspan - 1 } });
    for (let k = 1; k < rowspan; k++) {
      let set = t.taken.get(r + k);
      if (!set) t.taken.set(r + k, (set = new Set()));
      for (let j = 0; j < colspan; j++) set.add(c + j);
    }
    t.cell = null;
    t.cellAt = null;
  };
  const startRow = () => {
    if (!t) return;
    closeCell();
    t.row++;
    t.col = 0;
    t.rows[t.row] ??= [];
  };
  const closeTable = () => {
    if (!t) return;
    closeCell();
    // Rows that spans reach past the table's last row do not exist.
    const last = t.rows.length - 1;
    const merges = t.merges.map((m) => (m.e.r > last ? { s: m.s, e: { r: last, c: m.e.c } } : m));
    const caption = t.caption.text();
    tables.push({ heading: [t.heading, caption].filter((x) => x !== "").join(" "), rows: t.rows.map((r) => r ?? []), merges });
    t = null;
  };

  let at = 0;
  const text = (s: string) => {
    if (s === "") return;
    if (!t) between.add(s);
    else if (t.cell) t.cell.add(s);
    else if (t.inCaption) t.caption.add(s);
  };
  // exec in a loop: matchAll costs several times as much on a long page.
  const tags = new RegExp(TAG);
  for (let m = tags.exec(page); m !== null; m = tags.exec(page)) {
    text(page.slice(at, m.index));
    at = m.index + m[0].length;
    const name = m[2]?.toLowerCase();
    if (!name) continue;
    const closing = m[1] === "/";
    if (name === "table") {
      if (t && (t.cell || nested > 0)) {
        nested += closing ? -1 : 1;
        t.cell?.wordBreak();
        continue;
      }
      if (closing) closeTable();
      else {
        closeTable();
        t = { heading: between.text(), caption: new TextRun(), rows: [], merges: [], taken: new Map(), row: -1, col: 0, cell: null, cellAt: null, inCaption: false };
        between.clear();
      }
      continue;
    }
    if (!t) {
      if (BREAKS.has(name)) between.wordBreak();
      continue;
    }
    if (nested > 0) {
      if (BREAKS.has(name)) t.cell?.wordBreak();
      continue;
    }
    if (name === "caption") {
      t.inCaption = !closing;
      t.caption.wordBreak();
    } else if (name === "tr") {
      if (closing) closeCell();
      else startRow();
    } else if (name === "td" || name === "th") {
      closeCell();
      if (closing) continue;
      if (t.row < 0) startRow();
      const taken = t.taken.get(t.row);
      while (taken?.has(t.col)) t.col++;
      const rowspan = spanOf(m[3], ROWSPAN, MAX_ROWSPAN);
      const colspan = spanOf(m[3], COLSPAN, MAX_COLSPAN);
      t.cellAt = { r: t.row, c: t.col, rowspan, colspan };
      t.cell = new TextRun();
      t.col += colspan;
    } else if (name === "thead" || name === "tbody" || name === "tfoot") {
      closeCell();
    } else if (BREAKS.has(name)) {
      t.cell?.wordBreak();
      if (t.inCaption) t.caption.wordBreak();
    }
  }
  text(page.slice(at));
  closeTable();
  return tables;
}

/** An HTML page holding a table (not an XML workbook, which the reader reads itself). */
export function isHtmlPage(text: string): boolean {
  return /<table[\s>]/i.test(text) && !/<(?:ss:)?Workbook[\s>]/.test(text);
}
