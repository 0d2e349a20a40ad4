// The tables of an HTML page saved as a workbook, read as a spreadsheet program shows them. The
// page is parsed by the standard's tree building (parse5): entities, implied tags and tables
// inside tables come out as a browser builds them. Each cell's text is taken as the page shows
// it (blanks folded, line breaks and block elements as word breaks), <th> cells like <td>, and
// cells spanning rows or columns placed as a browser lays them out, the span kept as a merged
// range. A table that lays out the page (its cells hold tables) is read row by row, as a
// spreadsheet program puts it on its own rows: its rows without tables as a table, and in a row
// that holds tables, those tables as tables of their own and its other text as text between
// them. The text before each table is its heading. What the page hides (`hidden`, display:none,
// visibility:hidden, in its style or by its style sheets' rules as a browser applies them, see
// style-rules.ts) holds nothing: a hidden row is no row, a hidden cell is empty.
import { parse, type DefaultTreeAdapterTypes as T } from "parse5";

import type { Cell } from "./cells";
import type { CellRange } from "./merges";
import { hiddenByStyleSheets, type StyleSay } from "./style-rules";

export interface HtmlTable {
  // The page's text between the previous table (or the page's start) and this one, and its
  // caption, a line for each block.
  heading: string;
  rows: Cell[][];
  merges: CellRange[];
}

// Spans past these are cut: a page cannot make the reader walk millions of empty cells.
const MAX_COLSPAN = 1000;
const MAX_ROWSPAN = 65534;

// Elements after which a browser starts a new line (or a new cell's text starts): in a cell, a
// word break; elsewhere the heading's parts are kept apart by one blank.
const BREAKS = new Set([
  "br", "p", "div", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "pre", "blockquote",
  "address", "section", "article", "header", "footer", "nav", "aside", "main", "figure", "figcaption", "center",
  "form", "fieldset", "legend", "table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot", "option",
]);
// Elements whose content a page never shows (an Excel page's <xml> block lands in its body).
const HIDDEN = new Set(["script", "style", "title", "template", "noscript", "xml", "head"]);

// Collects a piece of text the way a browser shows it: blank runs folded to one, word breaks at
// block boundaries; a no-break space is kept (and shown as a blank).
// Outside tables, block boundaries are kept as line breaks, so that the text right above a table
// (its title) can be told from the rest.
class TextRun {
  private parts: string[] = [];
  private pendingBreak = false;
  constructor(private readonly lines = false) {}
  add(raw: string) {
    const text = raw.replace(/[ \t\r\n\f]+/g, " ");
    if (text === "") return;
    if (this.pendingBreak && this.parts.length > 0 && (this.lines || !/^ /.test(text))) this.parts.push(this.lines ? "\n" : " ");
    this.pendingBreak = false;
    this.parts.push(text);
  }
  wordBreak() {
    this.pendingBreak = true;
  }
  text(): string {
    const text = this.parts.join("").replace(/ {2,}/g, " ").replace(/\u00a0/g, " ");
    if (!this.lines) return text.trim();
    return text
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "")
      .join("\n");
  }
  clear() {
    this.parts = [];
    this.pendingBreak = false;
  }
}

const isElement = (n: T.ChildNode): n is T.Element => "tagName" in n;
// An element the page hides: it holds nothing.
const HIDDEN_STYLE = /(?:^|;)\s*(?:display\s*:\s*none|visibility\s*:\s*hidden)\s*(?:!important\s*)?(?:;|$)/i;
// Elements the page's style sheets hide, for the page being read, with the rule that hid them.
let hiddenByRules: ReadonlyMap<T.Element, StyleSay> = new Map();
const isHidden = (el: T.Element): boolean => {
  if (HIDDEN.has(el.tagName)) return true;
  let style: string | undefined;
  for (const a of el.attrs) {
    if (a.name === "hidden") return true;
    if (a.name === "style") style = a.value;
  }
  if (style !== undefined && HIDDEN_STYLE.test(style)) return true;
  const say = hiddenByRules.size === 0 ? undefined : hiddenByRules.get(el);
  // The element's own style overrides a sheet's rule that is not !important.
  return say !== undefined && (say.important || style === undefined || !new RegExp(`(?:^|;)\\s*${say.property}\\s*:`, "i").test(style));
};
const isText = (n: T.ChildNode): n is T.TextNode => n.nodeName === "#text";

// A span attribute as browsers read it: its leading digits; missing, zero or unreadable is 1.
function spanOf(el: T.Element, name: string, max: number): number {
  const attr = el.attrs.find((a) => a.name === name);
  const n = attr ? parseInt(attr.value.trim(), 10) : 1;
  return n >= 1 ? Math.min(n, max) : 1;
}

// Deeper nesting is refused (the reading walks the tree by recursion); a bank's page nests a few
// dozen levels.
const MAX_DEPTH = 1000;
function checkDepth(depth: number) {
  if (depth > MAX_DEPTH) throw new Error(`The page nests its elements more than ${MAX_DEPTH} deep: it cannot be read as a statement`);
}

// The text an element shows, added to the run.
function collectText(node: T.ParentNode, run: TextRun, depth = 0) {
  checkDepth(depth);
  for (const child of node.childNodes) {
    if (isText(child)) run.add(child.value);
    else if (isElement(child) && !isHidden(child)) {
      const breaks = BREAKS.has(child.tagName);
      if (breaks) run.wordBreak();
      collectText(child, run, depth + 1);
      if (breaks) run.wordBreak();
    }
  }
}

// Most cells hold one plain text: that is taken as it is, without collecting.
const UNPLAIN = /[\t\r\n\f\u00a0]| {2}|^ | $/;
function cellText(td: T.Element): string {
  const only = td.childNodes.length === 1 ? td.childNodes[0] : null;
  if (only && isText(only) && !UNPLAIN.test(only.value)) return only.value;
  const run = new TextRun();
  collectText(td, run);
  return run.text();
}

// The rows of a table: its own, in its row groups, not those of tables inside it.
function tableRows(table: T.Element): T.Element[] {
  const rows: T.Element[] = [];
  for (const child of table.childNodes) {
    if (!isElement(child) || isHidden(child)) continue;
    if (child.tagName === "tr") rows.push(child);
    else if (child.tagName === "thead" || child.tagName === "tbody" || child.tagName === "tfoot") {
      for (const row of child.childNodes) if (isElement(row) && row.tagName === "tr" && !isHidden(row)) rows.push(row);
    }
  }
  return rows;
}

const cellsOf = (row: T.Element): T.Element[] => row.childNodes.filter((c): c is T.Element => isElement(c) && (c.tagName === "td" || c.tagName === "th"));

function holdsTable(node: T.ParentNode, depth = 0): boolean {
  checkDepth(depth);
  return node.childNodes.some((c) => isElement(c) && !isHidden(c) && (c.tagName === "table" || holdsTable(c, depth + 1)));
}

// Rows of a table (without tables inside) laid out on a grid.
function gridOf(trs: readonly T.Element[], heading: string): HtmlTable {
  const rows: Cell[][] = [];
  const merges: CellRange[] = [];
  // Per row below, the columns already taken by a cell spanning rows from above.
  const taken = new Map<number, Set<number>>();
  trs.forEach((tr, r) => {
    const row: Cell[] = [];
    rows.push(row);
    const busy = taken.get(r);
    let c = 0;
    for (const td of cellsOf(tr)) {
      while (busy?.has(c)) c++;
      const rowspan = spanOf(td, "rowspan", MAX_ROWSPAN);
      const colspan = spanOf(td, "colspan", MAX_COLSPAN);
      const text = isHidden(td) ? "" : cellText(td);
      while (row.length < c) row.push(null);
      row[c] = text === "" ? null : text;
      if (rowspan > 1 || colspan > 1) merges.push({ s: { r, c }, e: { r: r + rowspan - 1, c: c + colspan - 1 } });
      for (let k = 1; k < rowspan; k++) {
        let set = taken.get(r + k);
        if (!set) taken.set(r + k, (set = new Set()));
        for (let j = 0; j < colspan; j++) set.add(c + j);
      }
      c += colspan;
    }
  });
  // Rows that spans reach past the table's last row do not exist.
  const last = rows.length - 1;
  const clipped = merges.map((m) => (m.e.r > last ? { s: m.s, e: { r: last, c: m.e.c } } : m));
  return { heading, rows, merges: clipped };
}

const captionOf = (table: T.Element): string => {
  const run = new TextRun();
  for (const child of table.childNodes) if (isElement(child) && child.tagName === "caption") collectText(child, run);
  return run.text();
};

/** The page's tables that hold no table, in page order. */
export function readHtmlTables(html: string): HtmlTable[] {
  const tables: HtmlTable[] = [];
  const between = new TextRun(true);
  const addGrid = (trs: T.Element[], caption = "") => {
    if (trs.length === 0) return;
    tables.push(gridOf(trs, [between.text(), caption].filter((x) => x !== "").join("\n")));
    between.clear();
  };
  const walk = (node: T.ParentNode, depth: number) => {
    checkDepth(depth);
    for (const child of node.childNodes) {
      if (isText(child)) between.add(child.value);
      if (!isElement(child) || isHidden(child)) continue;
      if (child.tagName === "table" && !holdsTable(child)) {
        addGrid(tableRows(child), captionOf(child));
        continue;
      }
      if (child.tagName === "table") {
        // A layout table: its own rows as a table, each row that holds tables in their place.
        between.add(captionOf(child));
        let own: T.Element[] = [];
        for (const tr of tableRows(child)) {
          if (!holdsTable(tr)) own.push(tr);
          else {
            addGrid(own);
            own = [];
            between.wordBreak();
            walk(tr, depth + 1);
            between.wordBreak();
          }
        }
        addGrid(own);
        continue;
      }
      const breaks = BREAKS.has(child.tagName);
      if (breaks) between.wordBreak();
      walk(child, depth + 1);
      if (breaks) between.wordBreak();
    }
  };
  const doc = parse(html);
  hiddenByRules = hiddenByStyleSheets(html, doc);
  try {
    walk(doc, 0);
  } finally {
    hiddenByRules = new Map();
  }
  return tables;
}

/** An HTML page holding a table (not an XML workbook, which the reader reads itself). */
export function isHtmlPage(text: string): boolean {
  return /<table[\s>]/i.test(text) && !/<(?:ss:)?Workbook[\s>]/.test(text);
}
