import { describe, expect, it } from "vitest";

import { applyDashboardChange, dashboardFigures, type DashboardLists } from "@/lib/dashboard/figures";

const lists = (): DashboardLists => ({
  payments: [
    { id: 1, amount: 100, status: "PENDING", pvDate: "2026-02-01", documents: [] },
    { id: 2, amount: "50.5", status: "REALIZED", pvDate: "2026-02-02", documents: [] },
  ],
  receipts: [
    { id: 10, amount: 30, status: "", year: 2026 },
    { id: 11, amount: null, status: "OK", year: 2026 },
  ],
  deposits: [{ id: "d1", amount: 999, date: "2026-01-05" }],
});

describe("dashboard figures", () => {
  it("totals by amount and counts what is not settled", () => {
    expect(dashboardFigures(lists())).toEqual({ totalPayments: 150.5, totalReceipts: 30, pending: 2 });
  });

  // Completed (set by ticking BANK RECO) and cancelled records wait for nothing more either.
  it.each([
    ["PENDING", 1],
    ["", 1],
    [undefined, 1],
    ["ON HOLD", 1],
    ["REALIZED", 0],
    ["OK", 0],
    ["COMPLETED", 0],
    ["CANCELLED", 0],
  ])("a payment and a receipt with the status %j count %i each as pending", (status, pending) => {
    const one = { id: 1, amount: 1, ...(status === undefined ? {} : { status }) };
    expect(dashboardFigures({ payments: [one], receipts: [], deposits: [] }).pending).toBe(pending);
    expect(dashboardFigures({ payments: [], receipts: [{ ...one, id: 2 }], deposits: [one] }).pending).toBe(pending);
  });
});

describe("pushed changes", () => {
  it.each([
    ["a payment created in another year stays out", { type: "BankPayment", action: "create", data: { id: 3, amount: 5, pvDate: "2025-12-31" } }, "payments", [1, 2]],
    ["a payment created this year joins", { type: "BankPayment", action: "create", data: { id: 3, amount: 5, pvDate: "2026-12-31" } }, "payments", [1, 2, 3]],
    ["a receipt created this year (by its year) joins", { type: "BankReceipt", action: "create", data: { id: 12, amount: 5, year: 2026 } }, "receipts", [10, 11, 12]],
    ["a receipt deposited in another year stays out", { type: "BANK_RECEIPT", action: "create", data: { id: 12, depDate: "2025-12-31T00:00:00.000Z", chequeDate: "2026-01-02T00:00:00.000Z" } }, "receipts", [10, 11]],
    ["a receipt deposited this year joins, whatever its cheque's date", { type: "BankReceipt", action: "create", data: { id: 12, depDate: "2026-01-01T00:00:00.000Z", chequeDate: "2025-12-20T00:00:00.000Z" } }, "receipts", [10, 11, 12]],
    ["a record with no year nor date stays out", { type: "BankPayment", action: "create", data: { id: 4 } }, "payments", [1, 2]],
    ["a create of a listed id adds nothing", { type: "BankPayment", action: "create", data: { id: 1, pvDate: "2026-01-01" } }, "payments", [1, 2]],
    ["an update of an unlisted id adds nothing", { type: "BankPayment", action: "update", id: 99, data: { amount: 1 } }, "payments", [1, 2]],
    ["a delete", { type: "BankDailyDeposit", action: "delete", id: "d1" }, "deposits", []],
    ["a batch delete by ids as text", { type: "BankPayment", action: "batch_delete", ids: ["1", "2"] }, "payments", []],
    ["another type is ignored", { type: "user", action: "delete", id: 1 }, "payments", [1, 2]],
  ] as const)("%s", (_name, detail, list, ids) => {
    const next = applyDashboardChange(lists(), detail, 2026);
    expect(next[list].map((r) => r.id)).toEqual(ids);
  });

  it("an update takes over the fields, and the event's data is copied", () => {
    const data = { amount: 7, status: "REALIZED" };
    const next = applyDashboardChange(lists(), { type: "BankPayment", action: "update", id: "1", data }, 2026);
    data.amount = 1000;
    expect(next.payments[0]).toMatchObject({ id: 1, amount: 7, status: "REALIZED", pvDate: "2026-02-01" });
  });

  it("an uploaded attachment joins its record once", () => {
    const ev = { type: "BankPayment", action: "attachment_uploaded", record_id: "2", file_path: "a/cheque.pdf", sub_type: "CHEQUE_COPY" };
    const once = applyDashboardChange(lists(), ev, 2026);
    const twice = applyDashboardChange(once, ev, 2026);
    expect(twice.payments[1].documents).toEqual([{ path: "a/cheque.pdf", type: "CHEQUE_COPY" }]);
    expect(twice).toBe(once);
    expect(applyDashboardChange(lists(), { ...ev, sub_type: "" }, 2026).payments[1].documents).toEqual([]);
  });
});
