import { describe, expect, it } from "vitest";

import { escapeClearsSearch, findMatches, highlightPieces, isHighlightableText, matchCountText, showsSearchExtras } from "@/lib/records/search";

describe("match ranges in a cell's text", () => {
  it.each([
    ["one match, any case", "Cash", "Petty CASH box", [{ start: 6, end: 10 }]],
    ["matches run left to right and never overlap", "aa", "aaaaa", [{ start: 0, end: 2 }, { start: 2, end: 4 }]],
    ["the term is trimmed", "  15/01 ", "15/01/26", [{ start: 0, end: 5 }]],
    ["a blank term marks nothing", "   ", "text", []],
    ["no match", "zz", "text", []],
    // "İ" lowers to two units; the ranges must still be ranges of the text as shown.
    ["after a character that lowers longer", "bank", "İ bank", [{ start: 2, end: 6 }]],
    ["on a character that lowers longer", "i̇", "xİy", [{ start: 1, end: 2 }]],
  ])("%s", (_name, term, text, ranges) => {
    expect(findMatches(term)(text)).toEqual(ranges);
  });

  it.each([
    ["marks between plain pieces", "Bank of Baroda", "ba", [["Ba", true], ["nk of ", false], ["Ba", true], ["roda", false]]],
    ["no match: the text whole", "Cash", "x", [["Cash", false]]],
    ["a whole-text match", "Cash", "cash", [["Cash", true]]],
  ])("pieces: %s", (_name, text, term, pieces) => {
    expect(highlightPieces(text, term).map((p) => [p.text, p.match])).toEqual(pieces);
  });

  it.each([
    ["TD", "Cash", true],
    ["SPAN", "   ", false],
    ["SCRIPT", "cash", false],
    ["STYLE", "cash", false],
    ["NOSCRIPT", "cash", false],
    ["svg", "cash", false],
    ["MARK", "cash", false],
  ])("text under %s (%j) is highlighted: %s", (tag, text, marked) => {
    expect(isHighlightableText(tag, text)).toBe(marked);
  });
});

describe("the search box", () => {
  it.each([
    ["text", "abc", true, true],
    ["only blanks", "  ", true, false],
    ["empty", "", false, false],
  ])("%s: Escape is the box's own %s, clear button and count shown %s", (_name, value, escapeClears, extras) => {
    expect(escapeClearsSearch(value)).toBe(escapeClears);
    expect(showsSearchExtras(value)).toBe(extras);
  });

  it("a second Escape, in the box the first one emptied, passes on", () => {
    expect(escapeClearsSearch("abc")).toBe(true);
    expect(escapeClearsSearch("")).toBe(false);
  });

  it("shows the matches of the rows it holds", () => {
    expect(matchCountText(3, 120)).toBe("3 of 120");
  });
});
