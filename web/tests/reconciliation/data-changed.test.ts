import { describe, expect, it } from "vitest";

import { applyDataChanged, type RecoState } from "@/lib/reconciliation/data-changed";

const line = (id: string, batch = "b1") => ({ id, date: "2025-01-01T00:00:00Z", valueDate: "2025-01-01T00:00:00Z", txnType: "Debit", description: id, chequeNo: null, debit: 1, credit: null, balance: null, txnCode: null, importBatchId: batch, sourceFile: "f.xlsx" });
const imp = (id: string) => ({ id, sourceFile: `${id}.xlsx`, accountNumber: null, periodFrom: null, periodTo: null, rowCount: 1, createdBy: null, createdAt: "" });
const start = (): RecoState => ({ rows: [{ statement: line("1"), link: null }, { statement: line("2", "b2"), link: null }, { statement: line("3", "b2"), link: null }], imports: [imp("b1"), imp("b2")] });
const ids = (s: RecoState) => s.rows.map((r) => r.statement.id);

describe("pushes on the reconciliation page", () => {
  it("an import appends only new lines, replaces its import, and asks for the preview", () => {
    const c = applyDataChanged(start(), { type: "BankStatement", action: "import", data: [line("2"), line("9", "b9"), line("9", "b9")], statementImport: imp("b9") })!;
    expect(ids(c.state)).toEqual(["1", "2", "3", "9"]);
    expect(c.state.imports.map((i) => i.id)).toEqual(["b1", "b2", "b9"]);
    expect([c.refetchImports, c.refetchPreview]).toEqual([false, true]);
    const again = applyDataChanged(c.state, { type: "BankStatement", action: "import", data: [line("9", "b9")] })!;
    expect(ids(again.state)).toEqual(["1", "2", "3", "9"]);
    expect(again.refetchImports).toBe(true);
  });

  it.each([
    [{ deletedIds: ["3"] }, ["1", "2"]],
    [{ deletedIds: [] }, ["1"]],
    [{}, ["1"]],
  ])("importDeleted %j", (extra, want) => {
    const c = applyDataChanged(start(), { type: "BankStatement", action: "importDeleted", importBatchId: "b2", ...extra })!;
    expect(ids(c.state)).toEqual(want);
    expect(c.state.imports.map((i) => i.id)).toEqual(["b1"]);
  });

  it("links are set and cleared by line id; unknown pushes change nothing", () => {
    const link = { id: "L", statementId: "2", entityType: "BANK_PAYMENT", entityId: "7", matchType: "MANUAL", amountDiff: 0, dateDiffDays: 0, bankRef: null, batchId: "x", createdBy: null, createdAt: "" };
    const made = applyDataChanged(start(), { type: "ReconciliationLink", action: "create", data: link })!;
    expect(made.state.rows.map((r) => r.link?.id ?? null)).toEqual([null, "L", null]);
    const cleared = applyDataChanged(made.state, { type: "ReconciliationLink", action: "delete", statementId: "2" })!;
    expect(cleared.state.rows.every((r) => r.link === null)).toBe(true);
    expect(applyDataChanged(start(), { type: "BankPayment", action: "create" })).toBeNull();
    expect(applyDataChanged(start(), null)).toBeNull();
    expect(applyDataChanged(start(), { type: "BankStatement", action: "delete", id: 1 })!.state.rows.map((r) => r.statement.id)).toEqual(["2", "3"]);
  });
});
