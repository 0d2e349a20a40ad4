import { describe, expect, it } from "vitest";

import { daysBetween, gapTexts, interleave } from "@/lib/reconciliation/gaps";
import { indexPreview, statusCounts, statusOf } from "@/lib/reconciliation/status";
import type { ReconciliationRow } from "@/lib/reconciliation/types";

const row = (id: string, valueDate = "2025-01-01T00:00:00Z", linked = false): ReconciliationRow => ({
  statement: { id, date: valueDate, valueDate, txnType: "Debit", description: id, chequeNo: null, debit: 1, credit: null, balance: null, txnCode: null, importBatchId: "b", sourceFile: null },
  link: linked
    ? { id: `l${id}`, statementId: id, entityType: "BANK_PAYMENT", entityId: "p", matchType: "MANUAL", amountDiff: 0, dateDiffDays: 0, bankRef: null, batchId: "x", createdBy: null, createdAt: "2025-01-02T00:00:00Z" }
    : null,
});

describe("status precedence", () => {
  const preview = indexPreview({
    auto: [{ statementId: "auto" } as never],
    conflicts: [{ statementId: "c" } as never, { statementId: "linked" } as never],
    pending: [],
    ignorable: [
      { statementId: "cash", ignoreCategory: "CASH_DEPOSIT" },
      { statementId: "chg", ignoreCategory: "BANK_CHARGE" },
      { statementId: "c", ignoreCategory: "CASH_DEPOSIT" },
    ],
  });
  it.each([
    ["linked", true, "done"],
    ["c", false, "conflict"],
    ["cash", false, "cash"],
    ["chg", false, "charge"],
    ["auto", false, "pending"],
    ["other", false, "pending"],
  ])("line %s (linked %s) is %s", (id, linked, want) => expect(statusOf(row(id, undefined, linked), preview)).toBe(want));

  it("without a preview every unlinked line is pending", () => {
    expect(statusOf(row("c"), null)).toBe("pending");
    expect(statusOf(row("c", undefined, true), null)).toBe("done");
  });

  it.each([
    [{}],
    [{ conflicts: "nope", ignorable: [null, 5, { ignoreCategory: "X" }] }],
    [{ conflicts: [null, {}], ignorable: {} }],
  ])("a damaged preview %j shows lines as pending", (p) => {
    expect(statusOf(row("c"), indexPreview(p as never))).toBe("pending");
  });

  it("counts every state", () => {
    const rows = [row("linked", undefined, true), row("c"), row("cash"), row("chg"), row("auto"), row("x")];
    expect(statusCounts(rows, preview)).toEqual({ done: 1, pending: 2, conflict: 1, charge: 1, cash: 1 });
  });
});

describe("gap rows and month dividers", () => {
  it.each([
    [["2025-02-01"], "⋯ 01/02/25 · 1 day missing ⋯", "Missing: 01 Feb 2025"],
    [
      ["2025-02-01", "2025-02-02", "2025-02-03", "2025-02-04"],
      "⋯ 01/02/25 → 04/02/25 (4 days) · 4 days missing ⋯",
      "Missing: 01 Feb 2025, 02 Feb 2025, 03 Feb 2025, 04 Feb 2025",
    ],
    [["2025-01-30", "2025-02-02"], "⋯ 30/01/25 · 02/02/25 · 2 days missing ⋯", "Missing: 30 Jan 2025, 02 Feb 2025"],
  ])("%j", (days, text, tooltip) => expect(gapTexts(days)).toEqual({ text, tooltip }));

  it.each([
    ["2025-01-31", "2025-02-05", ["2025-02-01", "2025-02-04"]],
    ["2025-02-05", "2025-01-31", ["2025-02-01", "2025-02-04"]],
    ["2025-02-01", "2025-02-04", []],
    ["2025-01-01", "2025-01-02", []],
  ])("days between %s and %s", (a, b, want) => expect(daysBetween(["2025-02-01", "2025-02-04"], a, b)).toEqual(want));

  const missing = ["2025-02-01", "2025-02-02", "2025-02-03", "2025-02-04"];
  const rows = ["2025-01-30T00:00:00Z", "2025-01-31T00:00:00Z", "2025-01-31T00:00:00Z", "2025-02-05T00:00:00Z", "2025-02-06T00:00:00Z"].map((d, i) => row(String(i), d));
  const shape = (items: ReturnType<typeof interleave<ReconciliationRow>>) =>
    items.map((it) => (it.kind === "row" ? it.row.statement.id : it.text));

  it("put a divider before each month and a gap row where days are missing", () => {
    expect(shape(interleave(rows, (r) => r.statement.valueDate, missing, true))).toEqual([
      "— Jan 2025 —", "0", "1", "2", "— Feb 2025 —", "⋯ 01/02/25 → 04/02/25 (4 days) · 4 days missing ⋯", "3", "4",
    ]);
  });
  it("leave out dividers when one month is chosen, and keep gaps when sorted newest first", () => {
    expect(shape(interleave([...rows].reverse(), (r) => r.statement.valueDate, missing, false))).toEqual([
      "4", "3", "⋯ 01/02/25 → 04/02/25 (4 days) · 4 days missing ⋯", "2", "1", "0",
    ]);
  });
  it("a page that starts mid-month still opens with its divider", () => {
    expect(shape(interleave(rows.slice(3), (r) => r.statement.valueDate, missing, true))).toEqual(["— Feb 2025 —", "3", "4"]);
  });
});
