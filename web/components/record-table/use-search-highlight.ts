"use client";

import { useLayoutEffect, type RefObject } from "react";

import { findMatches, isHighlightableText } from "@/lib/records/search";

export const SEARCH_HIGHLIGHT = "velk-search";

type HighlightRegistry = { set(name: string, h: unknown): void; delete(name: string): void };
type HighlightCtor = new (...ranges: Range[]) => unknown;

function registry(): { highlights: HighlightRegistry; Highlight: HighlightCtor } | null {
  const css = (globalThis as { CSS?: { highlights?: HighlightRegistry } }).CSS;
  const Highlight = (globalThis as { Highlight?: HighlightCtor }).Highlight;
  return css?.highlights && Highlight ? { highlights: css.highlights, Highlight } : null;
}

/**
 * Marks the term's occurrences in the table body after every render through the CSS highlight
 * registry: ranges over the text React drew, never a change to that text.
 */
export function useSearchHighlight(container: RefObject<HTMLElement | null>, term: string) {
  useLayoutEffect(() => {
    const reg = registry();
    const root = container.current;
    if (!reg) return;
    if (!root || term.trim() === "") {
      reg.highlights.delete(SEARCH_HIGHLIGHT);
      return;
    }
    const match = findMatches(term);
    const ranges: Range[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const nodes: Text[] = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = n as Text;
      if (isHighlightableText(text.parentElement?.tagName, text.data)) nodes.push(text);
    }
    for (const node of nodes) {
      for (const { start, end } of match(node.data)) {
        const range = document.createRange();
        range.setStart(node, start);
        range.setEnd(node, end);
        ranges.push(range);
      }
    }
    reg.highlights.set(SEARCH_HIGHLIGHT, new reg.Highlight(...ranges));
  });
  useLayoutEffect(() => () => registry()?.highlights.delete(SEARCH_HIGHLIGHT), []);
}
