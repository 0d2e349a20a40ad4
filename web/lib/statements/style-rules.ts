// The elements of an HTML page that its style sheets hide, as a browser's cascade decides: every
// rule that sets display or visibility is matched by a selector engine (css-select, over parse5's
// tree built through parse5-htmlparser2-tree-adapter, the tree the engine reads), and between the
// rules that reach one element, !important wins, then the more specific selector, then the later
// rule. The page is built that way only when its sheets set display or visibility at all; the
// elements found are handed back as the same elements of the reader's own tree, which the same
// tree building made element for element in document order.
import { selectAll } from "css-select";
import type { ChildNode, Element } from "domhandler";
import { parse, type DefaultTreeAdapterTypes as T } from "parse5";
import { adapter } from "parse5-htmlparser2-tree-adapter";

/** A rule's say on an element's display or visibility. */
export interface StyleSay {
  property: "display" | "visibility";
  hides: boolean;
  important: boolean;
  specificity: number;
  order: number;
}

const DECLARATION = /^\s*(display|visibility)\s*:\s*([^!]*?)\s*(!\s*important)?\s*$/i;
const beats = (x: StyleSay, y: StyleSay) =>
  x.important !== y.important ? x.important : x.specificity !== y.specificity ? x.specificity > y.specificity : x.order > y.order;

// Ids, then classes, attributes and pseudo-classes, then element names.
function specificity(selector: string): number {
  const plain = selector.replace(/::[\w-]+/g, "");
  const ids = plain.match(/#[\w-]+/g)?.length ?? 0;
  const classes = plain.match(/\.[\w-]+|\[[^\]]*\]|:[\w-]+/g)?.length ?? 0;
  const names = plain.replace(/\[[^\]]*\]|\([^)]*\)/g, "").match(/(?:^|[\s>+~])[a-z][\w-]*/gi)?.length ?? 0;
  return ids * 1e6 + classes * 1e3 + names;
}

interface Rule {
  selectors: string[];
  said: Omit<StyleSay, "specificity" | "order">[];
}

// The rules of the page's <style> elements that set display or visibility; rules inside @media
// and the like are read as rules of their own.
function displayRules(doc: T.Document): Rule[] {
  const rules: Rule[] = [];
  const stack: T.ParentNode[] = [doc];
  while (stack.length > 0) {
    const node = stack.pop()!;
    for (const child of node.childNodes) {
      if (!("tagName" in child)) continue;
      if (child.tagName !== "style") {
        stack.push(child);
        continue;
      }
      const css = child.childNodes
        .map((n) => (n.nodeName === "#text" ? (n as T.TextNode).value : ""))
        .join("")
        .replace(/\/\*[\s\S]*?\*\//g, "");
      for (const [, selectors, body] of css.matchAll(/([^{}@;]+)\{([^{}]*)\}/g)) {
        const said = body.split(";").flatMap((d) => {
          const m = DECLARATION.exec(d);
          if (!m) return [];
          const property = m[1].toLowerCase() as StyleSay["property"];
          const value = m[2].toLowerCase();
          return [{ property, hides: property === "display" ? value === "none" : value === "hidden", important: m[3] !== undefined }];
        });
        if (said.length > 0) rules.push({ selectors: selectors.split(",").map((s) => s.trim()), said });
      }
    }
  }
  return rules;
}

// A tree's elements in document order; a template's content is not the page's.
function inOrder<N, E extends N>(root: N, children: (n: N) => readonly N[], isElement: (n: N) => n is E, isTemplate: (e: E) => boolean): E[] {
  const out: E[] = [];
  const stack: N[] = [root];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (node !== root) {
      if (!isElement(node)) continue;
      out.push(node);
      if (isTemplate(node)) continue;
    }
    const kids = children(node);
    for (let k = kids.length - 1; k >= 0; k--) stack.push(kids[k]);
  }
  return out;
}

/** The elements of `doc` (the page `html` as parse5 built it) that the page's style sheets hide. */
export function hiddenByStyleSheets(html: string, doc: T.Document): Map<T.Element, StyleSay> {
  const out = new Map<T.Element, StyleSay>();
  const rules = displayRules(doc);
  if (rules.length === 0) return out;
  const page = parse(html, { treeAdapter: adapter });
  const won = new Map<string, { el: Element; say: StyleSay }>();
  const ids = new Map<Element, number>();
  let order = 0;
  for (const rule of rules) {
    for (const selector of rule.selectors) {
      let matched: Element[];
      try {
        matched = selectAll<ChildNode, Element>(selector, page.children);
      } catch {
        // A selector the engine cannot read matches nothing, as in a browser.
        continue;
      }
      const spec = specificity(selector);
      order++;
      for (const el of matched) {
        let id = ids.get(el);
        if (id === undefined) ids.set(el, (id = ids.size));
        for (const d of rule.said) {
          const key = `${id}:${d.property}`;
          const say: StyleSay = { ...d, specificity: spec, order };
          const before = won.get(key);
          if (before === undefined || beats(say, before.say)) won.set(key, { el, say });
        }
      }
    }
  }
  const hidden = new Map<Element, StyleSay>();
  for (const { el, say } of won.values()) if (say.hides) hidden.set(el, say);
  if (hidden.size === 0) return out;
  const theirs = inOrder<ChildNode | typeof page, Element>(page, (n) => ("children" in n ? n.children : []), (n): n is Element => adapter.isElementNode(n as ChildNode), (e) => e.name === "template");
  const ours = inOrder<T.Node, T.Element>(doc, (n) => ("childNodes" in n ? (n as T.ParentNode).childNodes : []), (n): n is T.Element => "tagName" in n, (e) => e.tagName === "template");
  theirs.forEach((el, k) => {
    const say = hidden.get(el);
    if (say !== undefined && ours[k] !== undefined) out.set(ours[k], say);
  });
  return out;
}
