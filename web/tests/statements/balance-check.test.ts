import { describe, expect, it } from "vitest";

import { checkBalanceChain, checkBalances, markAt, markPosition, packMarks } from "@/lib/statements/balance-check";
import { balanceBreakText, withBreakRows } from "@/lib/statements/display";

type Line = { debit: number | null; credit: number | null; balance: number | null };
const dr = (debit: number, balance: number | null): Line => ({ debit, credit: null, balance });
const cr = (credit: number, balance: number | null): Line => ({ debit: null, credit, balance });

// Oldest first: 10,075.00 − 120.00 = 9,955.00, + 5,000.00 = 14,955.00, − 0.10 = 14,954.90, − 16.01.
const oldestFirst: Line[] = [cr(10_075, 10_075), dr(120, 9_955), cr(5_000, 14_955), dr(0.1, 14_954.9), dr(16.01, 14_938.89)];
const newestFirst = [...oldestFirst].reverse();

describe("checkBalances", () => {
  it.each<[string, Line[], ReturnType<typeof checkBalances>]>([
    ["an agreeing file, oldest line first", oldestFirst, []],
    ["an agreeing file, newest line first", newestFirst, []],
    [
      "a line read twice",
      [cr(10_075, 10_075), dr(120, 9_955), dr(120, 9_955), cr(5_000, 14_955)],
      [{ index: 2, previous: 9_955, amount: -120, expected: 9_835, found: 9_955 }],
    ],
    [
      "a line read twice, newest line first",
      [cr(5_000, 14_955), dr(120, 9_955), dr(120, 9_955), cr(10_075, 10_075)],
      [{ index: 1, previous: 9_955, amount: -120, expected: 9_835, found: 9_955 }],
    ],
    [
      // The balance cell read as the credit: the line prints no balance, the next one shows it.
      "a column read one cell to the left",
      [cr(10_075, 10_075), { debit: null, credit: 9_955, balance: null }, cr(5_000, 14_955)],
      [{ index: 2, previous: 20_030, amount: 5_000, expected: 25_030, found: 14_955 }],
    ],
    [
      "a debit read as a credit",
      [cr(10_075, 10_075), cr(120, 9_955), cr(5_000, 14_955)],
      [{ index: 1, previous: 10_075, amount: 120, expected: 10_195, found: 9_955 }],
    ],
    [
      "a reversal read as a credit",
      [cr(10_075, 10_075), cr(5_000, 5_075), dr(75, 5_000)],
      [{ index: 1, previous: 10_075, amount: 5_000, expected: 15_075, found: 5_075 }],
    ],
    ["no balances at all", [dr(120, null), cr(5_000, null), dr(1, null)], []],
    // A bank that prints the balance only at the end of each day: carried over the lines between.
    ["balances on some lines only", [cr(10_075, 10_075), dr(120, null), cr(5_000, null), dr(0.1, 14_954.9)], []],
    [
      "a wrong amount between two printed balances",
      [cr(10_075, 10_075), dr(120, null), cr(5_000, null), dr(0.2, 14_954.9)],
      [{ index: 3, previous: 14_955, amount: -0.2, expected: 14_954.8, found: 14_954.9 }],
    ],
    ["balances only after the first lines", [dr(120, null), cr(5_000, null), cr(10, 10), dr(4, 6)], []],
    ["a single line", [dr(120, 9_955)], []],
    ["no lines", [], []],
    // Cents, not floats: 0.1 + 0.2 is 0.30000000000000004.
    ["amounts that floats add badly", [cr(0.1, 0.1), cr(0.2, 0.3), dr(16.01, -15.71), cr(6.01, -9.7)], []],
  ])("%s", (_name, lines, marks) => {
    expect(checkBalances(lines)).toEqual(marks);
  });

  // Dated lines: the order within a day is the balances' to tell.
  const on = (day: number, line: Line) => ({ ...line, date: `2025-01-${String(day).padStart(2, "0")}T00:00:00.000Z` });
  const day4 = on(4, cr(10_000, 10_000));
  const [a, b, c, d] = [on(5, cr(1_000, 11_000)), on(5, dr(200, 10_800)), on(6, dr(300, 10_500)), on(6, cr(50, 10_550))];
  const reversal = (before: number, balance: number) => ({ row: 9, before, date: a.date, debit: null, credit: -500, balance });
  it.each<[string, Line[], Parameters<typeof checkBalances>[1], ReturnType<typeof checkBalances>]>([
    ["days newest first, each day's lines oldest first", [c, d, a, b], [], []],
    ["a day's lines not in posting order", [day4, b, a, d, c], [], []],
    ["a day-end balance printed on the day's first line", [day4, { ...a, balance: 10_800 }, { ...b, balance: null }, c, d], [], []],
    ["a day-end balance on the day's first line, newest day first", [c, d, { ...a, balance: 10_800 }, { ...b, balance: null }, day4], [], []],
    [
      "a line read twice within a day",
      [day4, a, b, b, c],
      [],
      [{ index: 3, previous: 10_800, amount: -200, expected: 10_600, found: 10_800 }],
    ],
    [
      "a listed credit below zero: its place is marked, not the next line",
      [day4, a, { ...b, balance: 10_300 }],
      [reversal(2, 10_500)],
      [{ index: 1, previous: 11_000, amount: -500, expected: 10_500, found: 10_500, row: 9 }],
    ],
    [
      "a listed credit below zero, newest line first",
      [{ ...b, balance: 10_300 }, a, day4],
      [reversal(1, 10_500)],
      [{ index: 0, previous: 11_000, amount: -500, expected: 10_500, found: 10_500, row: 9 }],
    ],
    ["a listed credit below zero after the last line", [day4, a], [reversal(2, 10_500)], []],
  ])("%s", (_name, lines, listed, marks) => {
    expect(checkBalances(lines, listed)).toEqual(marks);
  });

  it("decides the order from the lines, not from the first pair", () => {
    // Newest first, with the top line doubled: every other line agrees newest first.
    const lines = [dr(16.01, 14_938.89), dr(16.01, 14_938.89), dr(0.1, 14_954.9), cr(5_000, 14_955), dr(120, 9_955), cr(10_075, 10_075)];
    const check = checkBalanceChain(lines);
    expect(check.order).toBe("newest");
    expect(check.mismatches.map((m) => m.index)).toEqual([0]);
  });

  it("finds one doubled line among 100,000", () => {
    const lines: Line[] = [];
    let balance = 0;
    for (let i = 0; i < 100_000; i++) {
      const amount = ((i * 7919) % 100_000) / 100;
      balance = Math.round((balance + (i % 3 === 0 ? -amount : amount)) * 100) / 100;
      lines.push(i % 3 === 0 ? dr(amount, balance) : cr(amount, balance));
    }
    lines.splice(50_000, 0, { ...lines[50_000] });
    expect(checkBalances(lines).map((m) => m.index)).toEqual([50_001]);
  });
});

describe("the preview's balance marks", () => {
  it.each<[string, Parameters<typeof balanceBreakText>[0], string]>([
    ["a debit", { index: 2, previous: 9_955, amount: -120, expected: 9_835, found: 9_955 }, "Balance 9,955.00 does not follow: 9,955.00 − 120.00 = 9,835.00 expected"],
    ["a credit", { index: 1, previous: 10_075, amount: 120, expected: 10_195, found: 9_955 }, "Balance 9,955.00 does not follow: 10,075.00 + 120.00 = 10,195.00 expected"],
    ["an overdrawn balance", { index: 1, previous: -50.5, amount: -0.1, expected: -50.6, found: -50.5 }, "Balance -50.50 does not follow: -50.50 − 0.10 = -50.60 expected"],
    ["a listed row", { index: 1, previous: 11_000, amount: -500, expected: 10_500, found: 10_500, row: 9 }, "Row 9, not imported, moves the balance: 11,000.00 − 500.00 = 10,500.00"],
  ])("says the figures of %s", (_name, mark, text) => {
    expect(balanceBreakText(mark)).toBe(text);
  });

  it.each<[string, number[], number[], number[]]>([
    ["no marks", [0, 1, 2], [], [0, 1, 2]],
    ["a mark in the list", [0, 1, 2, 3], [2], [0, 1, 2, -1, 3]],
    ["the first and the last line", [0, 1, 2], [0, 2], [0, -1, 1, 2, -2]],
    // A tab that leaves marked lines out leaves their figures out too.
    ["marks outside the tab", [1, 3, 5], [0, 2, 5, 6], [1, 3, 5, -3]],
    // A broken line with a listed row under it: the figures of both.
    ["a line's own mark and a listed row's", [0, 1, 2], [1, 1, 2], [0, 1, -1, -2, 2, -3]],
  ])("follows each marked line of a tab with its figures: %s", (_name, indexes, marked, rows) => {
    expect(withBreakRows(indexes, Int32Array.from(marked))).toEqual(rows);
  });

  it("finds each packed mark by its line", () => {
    const marks = packMarks(checkBalanceChain([cr(10_075, 10_075), dr(120, 9_955), dr(120, 9_955), cr(5_000, 14_955), cr(1, 1)]));
    expect([...marks.index]).toEqual([2, 4]);
    expect([0, 1, 2, 3, 4].map((i) => markPosition(marks, i))).toEqual([-1, -1, 0, -1, 1]);
    expect(markAt(marks, 1)).toEqual({ index: 4, previous: 14_955, amount: 1, expected: 14_956, found: 1 });
  });

  it("finds a broken line's own mark before that of a listed row placed under it", () => {
    const own = { index: 1, previous: 100, amount: -10, expected: 90, found: 95 };
    const listed = { index: 1, previous: 95, amount: -5, expected: 90, found: 90, row: 7 };
    const other = { index: 3, previous: 90, amount: 1, expected: 91, found: 1 };
    const marks = packMarks({ order: "oldest", checked: 4, mismatches: [own, listed, other] });
    expect([0, 1, 2, 3].map((i) => markPosition(marks, i))).toEqual([-1, 0, -1, 2]);
    expect(marks.row[markPosition(marks, 1)]).toBe(0);
  });
});
