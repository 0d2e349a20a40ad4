import { describe, expect, it } from "vitest";

import { missingDaysByMonth, statementPeriods } from "@/lib/reconciliation/dates";
import { batchCounts, deletedMessage, deleteQuestion, deleteTooltip, statementFileEntries, unlinkHeading, unlinkTitle } from "@/lib/reconciliation/statement-files";
import type { ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";

const imp = (id: string, from: string, to: string, sourceFile = `${id}.xlsx`): StatementImport => ({
  id,
  sourceFile,
  accountNumber: "1012",
  periodFrom: `${from}T00:00:00.000Z`,
  periodTo: `${to}T00:00:00.000Z`,
  rowCount: 0,
  createdBy: "Admin",
  createdAt: "2025-03-01T10:00:00Z",
});
let nextId = 1;
const row = (valueDate: string, importBatchId: string | null, linked = false, sourceFile: string | null = null): ReconciliationRow => {
  const id = String(nextId++);
  return {
    statement: { id, valueDate: `${valueDate}T00:00:00.000Z`, date: `${valueDate}T00:00:00.000Z`, txnType: "Debit", description: "X", chequeNo: null, debit: 1, credit: null, balance: null, txnCode: null, importBatchId, sourceFile },
    link: linked ? ({ id: `l${id}`, statementId: id, entityType: "BANK_PAYMENT", entityId: "9" } as ReconciliationRow["link"]) : null,
  };
};

describe("missing days by month", () => {
  const keys = (g: ReturnType<typeof missingDaysByMonth>) => g.map((m) => [m.key, m.missing.length, m.ranges.map((r) => r.label)]);
  it.each([
    {
      name: "a week between January and February is February's",
      imports: [imp("a", "2025-01-01", "2025-01-31"), imp("b", "2025-02-08", "2025-02-28")],
      months: ["2025-01", "2025-02"],
      want: [["2025-01", 0, []], ["2025-02", 7, ["01/02/25 → 07/02/25 (7 days)"]]],
    },
    {
      name: "overlapping periods leave nothing",
      imports: [imp("a", "2025-01-01", "2025-01-20"), imp("b", "2025-01-15", "2025-02-10")],
      months: ["2025-01", "2025-02"],
      want: [["2025-01", 0, []], ["2025-02", 0, []]],
    },
    {
      name: "a period starting the day after the last ends leaves nothing",
      imports: [imp("a", "2025-01-01", "2025-01-31"), imp("b", "2025-02-01", "2025-02-28")],
      months: ["2025-02"],
      want: [["2025-02", 0, []]],
    },
    {
      name: "a gap across the new year is split by month, one day on each side",
      imports: [imp("a", "2024-12-01", "2024-12-30"), imp("b", "2025-01-02", "2025-01-31")],
      months: ["2025-01"],
      want: [["2024-12", 1, ["31/12/24"]], ["2025-01", 1, ["01/01/25"]]],
    },
    {
      name: "days before the first period and after the last are never missing",
      imports: [imp("a", "2025-03-10", "2025-03-12")],
      months: ["2025-03", "2025-04"],
      want: [["2025-03", 0, []], ["2025-04", 0, []]],
    },
    {
      name: "a late import listed first still closes the gap it covers",
      imports: [imp("c", "2025-01-11", "2025-01-20"), imp("a", "2025-01-01", "2025-01-05"), imp("b", "2025-01-21", "2025-01-31")],
      months: ["2025-01"],
      want: [["2025-01", 5, ["06/01/25 → 10/01/25 (5 days)"]]],
    },
  ])("$name", ({ imports, months, want }) => {
    expect(keys(missingDaysByMonth(statementPeriods(imports, []), months))).toEqual(want);
  });

  it("a period whose ends carry a zone offset counts the bank's UTC day", () => {
    const shifted = { ...imp("b", "x", "y"), periodFrom: "2025-02-05T02:00:00+04:00", periodTo: "2025-02-28T00:00:00Z" };
    const got = missingDaysByMonth(statementPeriods([imp("a", "2025-01-01", "2025-01-31"), shifted], []), []);
    expect(got.map((g) => g.missing)).toEqual([["2025-02-01", "2025-02-02", "2025-02-03"]]);
  });
});

describe("statement file list", () => {
  it("lists imports and one legacy entry per batch without an import, by period start", () => {
    const rows = [
      row("2025-03-04", "old", false, null),
      row("2025-03-02", "old", true, "march.xls"),
      row("2025-03-09", "old", false, "other.xls"),
      row("2025-01-05", "jan", true),
      row("2025-01-06", "jan"),
      row("2025-01-07", null),
      row("bad", "nodate"),
    ];
    rows[6].statement.valueDate = "not a date";
    const entries = statementFileEntries(rows, [imp("feb", "2025-02-01", "2025-02-28"), imp("jan", "2025-01-01", "2025-01-31")]);
    expect(entries.map((e) => [e.id, e.legacy, e.sourceFile, e.periodFrom, e.periodTo, e.rowCount])).toEqual([
      ["nodate", true, null, "", "", 1],
      ["jan", false, "jan.xlsx", "2025-01-01T00:00:00.000Z", "2025-01-31T00:00:00.000Z", 0],
      ["feb", false, "feb.xlsx", "2025-02-01T00:00:00.000Z", "2025-02-28T00:00:00.000Z", 0],
      ["old", true, "march.xls", "2025-03-02T00:00:00.000Z", "2025-03-09T00:00:00.000Z", 3],
    ]);
    expect(Object.fromEntries(batchCounts(rows))).toEqual({ old: { lines: 3, reconciled: 1 }, jan: { lines: 2, reconciled: 1 }, nodate: { lines: 1, reconciled: 0 } });
  });

  it.each([
    [{ lines: 12, reconciled: 0 }, "Delete 12 lines"],
    [{ lines: 0, reconciled: 0 }, "Delete 0 lines"],
    [{ lines: 12, reconciled: 2 }, "Preview unlinks, then delete"],
  ])("delete tooltip for %j", (count, want) => expect(deleteTooltip(count)).toBe(want));

  it("asks with the file's name, lines and period", () => {
    const e = { ...imp("a", "2025-01-01", "2025-01-31", ""), legacy: false };
    expect(deleteQuestion(e, 40)).toBe("Delete 'a' (40 lines, 01/01/25 → 31/01/25)? You can re-upload the file afterwards.");
  });
});

describe("deletion texts", () => {
  it.each([
    { name: "lines only", result: { deleted: 40, unlinked: [] }, want: "Deleted 40 lines from 'jan.xlsx'" },
    {
      name: "two unlinks keeping three fields between them",
      result: { deleted: 40, unlinked: [{ entityType: "BANK_PAYMENT", entityId: "1", keptFields: ["realizedDate", "ref"] }, { entityType: "BANK_RECEIPT", entityId: "2", keptFields: ["party"] }] },
      want: "Deleted 40 lines from 'jan.xlsx', unlinked 2 entries · 3 fields kept (edited after match)",
    },
    { name: "unlinks without kept fields", result: { deleted: 3, unlinked: [{ entityType: "BANK_PAYMENT", entityId: "1", keptFields: [] }] }, want: "Deleted 3 lines from 'jan.xlsx', unlinked 1 entries" },
  ])("$name", ({ result, want }) => expect(deletedMessage(result, "jan.xlsx")).toBe(want));

  it.each([
    [{ entityType: "BANK_PAYMENT", entityId: "7", slNo: 12, party: "ACME", amount: 1500, entryDate: "2025-01-03" }, "BP", " 12 · ACME · 1500.00 · 03/01/25"],
    [{ entityType: "BANK_RECEIPT", entityId: "8", slNo: null, party: null, amount: 16.1, entryDate: null }, "BR", " · 16.10"],
    [{ entityType: "OTHER", entityId: "9" }, "OTHER", ""],
  ])("unlinked record %j reads %s%s", (u, code, rest) => expect(unlinkTitle(u)).toEqual({ code, rest }));

  it.each([[1, "1 linked entry will be unlinked:"], [2, "2 linked entries will be unlinked:"]])("heading for %i", (k, want) => expect(unlinkHeading(k)).toBe(want));
});
