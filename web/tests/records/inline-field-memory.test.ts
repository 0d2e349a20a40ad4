import { describe, expect, it } from "vitest";

import {
  emptyFieldMemoryText,
  enterChoice,
  fieldMemoryRows,
  fieldMemoryValueToLearn,
  mergeFieldMemory,
  moveHighlight,
  narrowFieldMemory,
  withLearnedEntry,
  type FieldMemoryRow,
} from "@/lib/records/inline";

const e = (id: number, value: string, useCount = 1) => ({ id, value, useCount });

// A row as the list draws it, in one short word.
const drawn = (rows: FieldMemoryRow[]) =>
  rows.map((r) => (r.type === "heading" ? `[${r.label}]` : `${r.option.value}${r.selected ? "✓" : ""}${r.useCountText ? ` ${r.useCountText}` : ""}`));

describe("the offered list", () => {
  const linked = [e(1, "A", 3), e(2, "B", 2)];
  const general = [e(12, "b", 9), e(13, "C", 4)];

  it("linked A, B and general B, C: Suggested A, B, then All C; typing c narrows to C without headings", () => {
    const options = mergeFieldMemory(linked, general);
    expect(drawn(fieldMemoryRows(options, "", ""))).toEqual(["[Suggested]", "A 3x", "B 2x", "[All]", "C"]);
    expect(drawn(fieldMemoryRows(options, "c", ""))).toEqual(["C"]);
  });

  it("keeps the first of values equal in any case", () => {
    expect(mergeFieldMemory([], [e(1, "Rent"), e(2, "RENT"), e(3, "rent "), e(4, "Fuel")]).map((o) => o.id)).toEqual([1, 3, 4]);
  });

  it("has no headings and no counts without linked entries", () => {
    expect(drawn(fieldMemoryRows(mergeFieldMemory([], general), "", ""))).toEqual(["b", "C"]);
  });

  it("ticks the entry equal to the current value, and hides counts while narrowed", () => {
    const options = mergeFieldMemory(linked, general);
    expect(drawn(fieldMemoryRows(options, "", "B"))).toEqual(["[Suggested]", "A 3x", "B✓ 2x", "[All]", "C"]);
    expect(drawn(fieldMemoryRows(options, "B", "B"))).toEqual(["B✓"]);
  });

  it("shows only linked entries under Suggested when the general ones are all linked too", () => {
    expect(drawn(fieldMemoryRows(mergeFieldMemory(linked, [e(9, "a")]), "", ""))).toEqual(["[Suggested]", "A 3x", "B 2x"]);
  });

  it.each([
    ["", ["Office Rent", "Fuel", "rental car"]],
    ["RENT", ["Office Rent", "rental car"]],
    ["x", []],
  ])("narrowing by %j", (typed, values) => {
    const options = mergeFieldMemory([], [e(1, "Office Rent"), e(2, "Fuel"), e(3, "rental car")]);
    expect(narrowFieldMemory(options, typed).map((o) => o.value)).toEqual(values);
  });

  it.each([
    ["", "No recent descriptions"],
    ["  ", "No recent descriptions"],
    ["zz", "No matching descriptions"],
  ])("an empty list with %j typed says %s", (typed, text) => {
    expect(emptyFieldMemoryText(typed)).toBe(text);
  });
});

describe("keys", () => {
  it.each([
    [-1, 3, "down", false, 0],
    [-1, 3, "up", false, 2],
    [-1, 3, "down", true, 0],
    [0, 3, "down", true, 1],
    [2, 3, "down", true, 0],
    [0, 3, "up", true, 2],
    [1, 3, "up", true, 0],
    [1, 3, "down", false, 0],
    [0, 0, "down", true, -1],
  ] as const)("from %i of %i, %s (open %s) -> %i", (current, count, dir, open, next) => {
    expect(moveHighlight(current, count, dir, open)).toBe(next);
  });

  const shown = mergeFieldMemory([], [e(1, "Fuel"), e(2, "Food")]);
  it.each([
    [1, "f", "Food"],
    [-1, "f", "Fuel"],
    [-1, "", null],
  ])("Enter with highlight %i and %j typed takes %j", (highlight, typed, value) => {
    expect(enterChoice(shown, highlight, typed)).toBe(value);
  });

  it("Enter on an empty list takes nothing", () => {
    expect(enterChoice([], -1, "x")).toBeNull();
  });
});

describe("learning", () => {
  it.each([
    ["  Office rent ", "Office rent"],
    ["   ", null],
    ["", null],
    [undefined, null],
  ])("leaving with %j learns %j", (value, learned) => {
    expect(fieldMemoryValueToLearn(value)).toBe(learned);
  });

  it("a learned entry goes to the front in place of its older self", () => {
    const general = [e(1, "Fuel", 1), e(2, "Rent", 1), e(3, "Food", 1)];
    expect(withLearnedEntry(general, e(2, "Rent", 2))).toEqual([e(2, "Rent", 2), e(1, "Fuel", 1), e(3, "Food", 1)]);
    expect(withLearnedEntry(general, e(7, "Water", 1)).map((x) => x.id)).toEqual([7, 1, 2, 3]);
  });
});
