import { describe, expect, it } from "vitest";

import { chooseSections, takenOf } from "@/lib/statements/choose";
import type { StatementLineInput } from "@/lib/server-api";
import type { ParsedStatement, StatementSection } from "@/lib/statements/statement";

const line = (day: string, description: string, debit: number | null, credit: number | null, balance: number | null): StatementLineInput => ({
  date: `${day}T00:00:00.000Z`,
  valueDate: `${day}T00:00:00.000Z`,
  txnType: debit !== null ? "Debit" : "Credit",
  description,
  chequeNo: null,
  debit,
  credit,
  balance,
  txnCode: null,
});
const section = (title: string, lines: StatementLineInput[], taken: boolean, reason?: string): StatementSection => ({
  title,
  rowCount: lines.length + 1,
  lines,
  taken,
  ...(reason ? { reason } : {}),
});

// Posted lines, a pending hold dated after the period between them, more posted lines, and a
// summary without lines; a reversal listed at the start of the second posted part and one after
// the last line.
const sections = [
  section("Posted transactions", [line("2025-01-05", "RENT", 2000, null, 8000), line("2025-01-06", "SALARY", null, 3000, 11000)], true),
  section("Pending transactions (2)", [line("2025-02-02", "CARD HOLD", 250, null, null)], false, "titled as items not yet posted"),
  section("", [line("2025-01-20", "FEE", 10, null, 10990)], true),
  section("Account summary", [], false, "titled as a summary"),
];
const listed = (before: number, row: number) => ({ row, before, date: "2025-01-20T00:00:00.000Z", debit: null, credit: -5, balance: 10985 });
const statement: ParsedStatement = {
  rows: [...sections[0].lines, ...sections[2].lines],
  sections,
  sourceFile: "jan.xlsx",
  accountNumber: "1012345678901",
  periodFrom: "2025-01-01T00:00:00.000Z",
  periodTo: "2025-01-31T00:00:00.000Z",
  skipped: [],
  skippedCount: 0,
  outsidePeriod: [],
  setAside: [],
  listedAmounts: [listed(2, 14), listed(3, 16)],
};

describe("chooseSections", () => {
  it.each([
    { how: "the statement's own choice", choice: [true, false, true, false], lines: ["RENT", "SALARY", "FEE"], outside: [], places: [[14, 2], [16, 3]] },
    { how: "a pending section taken in", choice: [true, true, true, false], lines: ["RENT", "SALARY", "CARD HOLD", "FEE"], outside: [2], places: [[14, 3], [16, 4]] },
    { how: "the first part left out", choice: [false, false, true, false], lines: ["FEE"], outside: [], places: [[14, 0], [16, 1]] },
    { how: "the part the listed rows stand in left out", choice: [true, false, false, false], lines: ["RENT", "SALARY"], outside: [], places: [] },
    { how: "only the pending section", choice: [false, true, false, false], lines: ["CARD HOLD"], outside: [0], places: [] },
    { how: "every section left out", choice: [false, false, false, false], lines: [], outside: [], places: [] },
    { how: "a section without lines taken in", choice: [true, false, true, true], lines: ["RENT", "SALARY", "FEE"], outside: [], places: [[14, 2], [16, 3]] },
    { how: "flags missing keep the statement's own", choice: [true, true], lines: ["RENT", "SALARY", "CARD HOLD", "FEE"], outside: [2], places: [[14, 3], [16, 4]] },
  ])("$how", ({ choice, lines, outside, places }) => {
    const chosen = chooseSections(statement, choice);
    expect(chosen.rows.map((l) => l.description)).toEqual(lines);
    expect(chosen.outsidePeriod).toEqual(outside);
    expect(chosen.listedAmounts.map((l) => [l.row, l.before])).toEqual(places);
    expect(takenOf(chosen)).toEqual(sections.map((s, k) => choice[k] ?? s.taken));
    // What the sections are and hold stays as the file was read.
    expect(chosen.sections.map(({ title, rowCount, lines: l, reason }) => ({ title, rowCount, lines: l, reason }))).toEqual(
      sections.map(({ title, rowCount, lines: l, reason }) => ({ title, rowCount, lines: l, reason })),
    );
    expect([chosen.periodFrom, chosen.periodTo, chosen.accountNumber, chosen.sourceFile]).toEqual([statement.periodFrom, statement.periodTo, statement.accountNumber, statement.sourceFile]);
  });
});
