// The tables of an HTML page saved as a workbook, read as a spreadsheet program shows them. The
// page is parsed by the standard's tree building (parse5): entities, implied tags and tables
// inside tables come out as a browser builds them. Each cell's text is taken as the page shows
// it (blanks folded, line breaks and block elements as word breaks), <th> cells like <td>, and
// cells spanning rows or columns placed as a browser lays them out, the span kept as a merged
// range. A table that lays out the page (its cells hold tables) is read row by row, as a
// spreadsheet program puts it on its own rows: its rows without tables as a table, and in a row
// that holds tables, those tables as tables of their own and its other text as text between
// them. The text before each table is its heading. What the page hides (`hidden`, display:none,
// visibility:hidden, in its style or by its style sheets' rules as a browser applies them) holds
// nothing: a hidden row is no row, a hidden cell is empty.
import { selectAll } from "css-select";
import type { ChildNode, Element, ParentNode, Text } from "domhandler";
import { parse } from "parse5";
import { adapter } from "parse5-htmlparser2-tree-adapter";

import type { Cell } from "./cells";
import type { CellRange } from "./merges";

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

const isElement = (n: ChildNode): n is Element => adapter.isElementNode(n);
const isText = (n: ChildNode): n is Text => adapter.isTextNode(n);
const attr = (el: Element, name: string): string | undefined => el.attribs[name];
// An element the page hides: it holds nothing.
const HIDDEN_STYLE = /(?:^|;)\s*(?:display\s*:\s*none|visibility\s*:\s*hidden)\s*(?:!important\s*)?(?:;|$)/i;
// Elements the page's style sheets hide, for the page being read, with what hid them.
let hiddenByRules: ReadonlyMap<Element, Won> = new Map();
const isHidden = (el: Element): boolean => {
  if (HIDDEN.has(el.name) || attr(el, "hidden") !== undefined) return true;
  const style = attr(el, "style");
  if (style !== undefined && HIDDEN_STYLE.test(style)) return true;
  const won = hiddenByRules.get(el);
  // The element's own style overrides a sheet's rule that is not !important.
  return won !== undefined && (won.important || style === undefined || !new RegExp(`(?:^|;)\\s*${won.property}\\s*:`, "i").test(style));
};

// A rule's say on an element's display or visibility: the one with !important, then the more
// specific selector, then the later rule wins, as in a browser's cascade.
interface Won {
  property: "display" | "visibility";
  hides: boolean;
  important: boolean;
  specificity: number;
  order: number;
}
const DECLARATION = /^\s*(display|visibility)\s*:\s*([^!]*?)\s*(!\s*important)?\s*$/i;
const beats = (x: Won, y: Won) =>
  x.important !== y.important ? x.important : x.specificity !== y.specificity ? x.specificity > y.specificity : x.order > y.order;
// Ids, then classes, attributes and pseudo-classes, then element names.
function specificity(selector: string): number {
  const plain = selector.replace(/::[\w-]+/g, "");
  const ids = plain.match(/#[\w-]+/g)?.length ?? 0;
  const classes = plain.match(/\.[\w-]+|\[[^\]]*\]|:[\w-]+/g)?.length ?? 0;
  const names = plain.replace(/\[[^\]]*\]|\([^)]*\)/g, "").match(/(?:^|[\s>+~])[a-z][\w-]*/gi)?.length ?? 0;
  return ids * 1e6 + classes * 1e3 + names;
}

// The elements a page's <style> rules hide: each rule that sets display or visibility is matched
// by a selector engine as a browser matches it, and the cascade decides between rules. A selector
// the engine cannot read matches nothing, as in a browser.
function hiddenByStyleSheets(root: ParentNode): Map<Element, Won> {
  const sheets: string[] = [];
  const stack: ParentNode[] = [root];
  while (stack.length > 0) {
    const node = stack.pop()!;
    for (const child of node.children) {
      if (!isElement(child)) continue;
      if (child.name === "style") sheets.push(child.children.map((n) => (isText(n) ? n.data : "")).join(""));
      else stack.push(child);
    }
  }
  const won = new Map<string, Won>();
  const elements = new Map<string, Element>();
  const ids = new Map<Element, number>();
  let order = 0;
  for (const sheet of sheets) {
    const css = sheet.replace(/\/\*[\s\S]*?\*\//g, "");
    // Rules inside @media and the like are read as rules of their own.
    for (const [, selectors, body] of css.matchAll(/([^{}@;]+)\{([^{}]*)\}/g)) {
      const said = body.split(";").flatMap((d) => {
        const m = DECLARATION.exec(d);
        if (!m) return [];
        const property = m[1].toLowerCase() as Won["property"];
        const value = m[2].toLowerCase();
        return [{ property, hides: property === "display" ? value === "none" : value === "hidden", important: m[3] !== undefined }];
      });
      if (said.length === 0) continue;
      for (const selector of selectors.split(",")) {
        let matched: Element[];
        try {
          matched = selectAll<ChildNode, Element>(selector.trim(), root.children);
        } catch {
          continue;
        }
        const spec = specificity(selector.trim());
        order++;
        for (const el of matched) {
          let id = ids.get(el);
          if (id === undefined) ids.set(el, (id = ids.size));
          for (const d of said) {
            const key = `${id}:${d.property}`;
            const rule: Won = { ...d, specificity: spec, order };
            const before = won.get(key);
            if (before === undefined || beats(rule, before)) won.set(key, rule);
            elements.set(key, el);
          }
        }
      }
    }
  }
  const out = new Map<Element, Won>();
  for (const [key, rule] of won) if (rule.hides) out.set(elements.get(key)!, rule);
  return out;
}
// A span attribute as browsers read it: its leading digits; missing, zero or unreadable is 1.
function spanOf(el: Element, name: string, max: number): number {
  const value = attr(el, name);
  const n = value !== undefined ? parseInt(value.trim(), 10) : 1;
  return n >= 1 ? Math.min(n, max) : 1;
}

// Deeper nesting is refused (the reading walks the tree by recursion); a bank's page nests a few
// dozen levels.
const MAX_DEPTH = 1000;
function checkDepth(depth: number) {
  if (depth > MAX_DEPTH) throw new Error(`The page nests its elements more than ${MAX_DEPTH} deep: it cannot be read as a statement`);
}

// The text an element shows, added to the run.
function collectText(node: ParentNode, run: TextRun, depth = 0) {
  checkDepth(depth);
  for (const child of node.children) {
    if (isText(child)) run.add(child.data);
    else if (isElement(child) && !isHidden(child)) {
      const breaks = BREAKS.has(child.name);
      if (breaks) run.wordBreak();
      collectText(child, run, depth + 1);
      if (breaks) run.wordBreak();
    }
  }
}

// Most cells hold one plain text: that is taken as it is, without collecting.
const UNPLAIN = /[\t\r\n\f\u00a0]| {2}|^ | $/;
function cellText(td: Element): string {
  const only = td.children.length === 1 ? td.children[0] : null;
  if (only && isText(only) && !UNPLAIN.test(only.data)) return only.data;
  const run = new TextRun();
  collectText(td, run);
  return run.text();
}

// The rows of a table: its own, in its row groups, not those of tables inside it.
function tableRows(table: Element): Element[] {
  const rows: Element[] = [];
  for (const child of table.children) {
    if (!isElement(child) || isHidden(child)) continue;
    if (child.name === "tr") rows.push(child);
    else if (child.name === "thead" || child.name === "tbody" || child.name === "tfoot") {
      for (const row of child.children) if (isElement(row) && row.name === "tr" && !isHidden(row)) rows.push(row);
    }
  }
  return rows;
}

const cellsOf = (row: Element): Element[] => row.children.filter((c): c is Element => isElement(c) && (c.name === "td" || c.name === "th"));

function holdsTable(node: ParentNode, depth = 0): boolean {
  checkDepth(depth);
  return node.children.some((c) => isElement(c) && !isHidden(c) && (c.name === "table" || holdsTable(c, depth + 1)));
}

// Rows of a table (without tables inside) laid out on a grid.
function gridOf(trs: readonly Element[], heading: string): HtmlTable {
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

const captionOf = (table: Element): string => {
  const run = new TextRun();
  for (const child of table.children) if (isElement(child) && child.name === "caption") collectText(child, run);
  return run.text();
};

/** The page's tables that hold no table, in page order. */
export function readHtmlTables(html: string): HtmlTable[] {
  const tables: HtmlTable[] = [];
  const between = new TextRun(true);
  const addGrid = (trs: Element[], caption = "") => {
    if (trs.length === 0) return;
    tables.push(gridOf(trs, [between.text(), caption].filter((x) => x !== "").join("\n")));
    between.clear();
  };
  const walk = (node: ParentNode, depth: number) => {
    checkDepth(depth);
    for (const child of node.children) {
      if (isText(child)) between.add(child.data);
      if (!isElement(child) || isHidden(child)) continue;
      if (child.name === "table" && !holdsTable(child)) {
        addGrid(tableRows(child), captionOf(child));
        continue;
      }
      if (child.name === "table") {
        // A layout table: its own rows as a table, each row that holds tables in their place.
        between.add(captionOf(child));
        let own: Element[] = [];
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
      const breaks = BREAKS.has(child.name);
      if (breaks) between.wordBreak();
      walk(child, depth + 1);
      if (breaks) between.wordBreak();
    }
  };
  const doc = parse(html, { treeAdapter: adapter });
  hiddenByRules = hiddenByStyleSheets(doc);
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
