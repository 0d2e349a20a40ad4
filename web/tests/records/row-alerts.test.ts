import { describe, expect, it } from "vitest";

import { chequeLabel, computeRowAlerts, isDocsCellMarked, isEmptyFieldMarked, isFlagSet, rowAlertsKeeper } from "@/lib/records/table";

// "Today" is a local day; late evening and just after midnight must read the same day.
const NOW = new Date(2026, 5, 15, 23, 30);
const one = (record: Record<string, unknown>, which = "payments", role = "ADMIN") => computeRowAlerts([{ id: 7, ...record }], which, role, NOW)["7"];

describe("payment alerts", () => {
  it.each([
    ["a post-dated cheque without PDC entry", { paymentType: "CHEQUE", pvDate: "2026-06-10", chequeDate: "2026-06-11", chequeNo: "000123" }, "pdc_entry", "PDC entry not made — Chq# 000123", "warning"],
    ["payment type in lower case", { paymentType: "cheque", pvDate: "2026-06-10", chequeDate: "2026-06-20" }, "pdc_entry", "PDC entry not made — Cheque", "warning"],
    ["PDC entry done, realized, no bank entry", { paymentType: "CHEQUE", pvDate: "2026-06-10", chequeDate: "2026-06-11", pdcEntry: "Yes", realizedDate: "2026-06-12", chequeNo: "42" }, "bank_entry", "Cheque realized — make bank entry, Chq# 42", "warning"],
    ["bank entry set, not reconciled", { bankEntry: "OK", chequeNo: "CC-7" }, "reconciliation", "Bank entry done — reconcile in statement, CC-7", "info"],
    ["a cheque date yesterday, not realized", { paymentType: "CHEQUE", chequeDate: "2026-06-14" }, "past_due", "Cheque date passed — check statement, Cheque", "warning"],
    ["a cheque date today is not past due", { paymentType: "CHEQUE", chequeDate: "2026-06-15" }, undefined, undefined, undefined],
    ["a TT payment is never past due", { paymentType: "TT", chequeDate: "2026-01-01" }, undefined, undefined, undefined],
    ["everything done", { bankEntry: "Yes", bankReconciled: "Yes", realizedDate: "2026-06-01", chequeDate: "2026-05-01" }, undefined, undefined, undefined],
  ])("%s", (_name, record, type, message, severity) => {
    const alert = one(record);
    if (type === undefined) expect(alert).toBeUndefined();
    else expect(alert).toEqual({ type, message, severity, recordId: "7", table: "BankPayment" });
  });
});

describe("receipt alerts", () => {
  it.each([
    ["past cheque date without realization", { chequeDate: "2026-06-01", chequeNo: "000055" }, "Cheque date passed — check statement, Chq# 000055"],
    ["past cheque date with realization", { chequeDate: "2026-06-01", realizationDate: "2026-06-03" }, undefined],
    ["a realizedDate is not a receipt's realization", { chequeDate: "2026-06-01", realizedDate: "2026-06-03" }, "Cheque date passed — check statement, Cheque"],
  ])("%s", (_name, record, message) => {
    const alert = one(record, "receipts");
    expect(alert?.message).toBe(message);
    if (alert) expect(alert.table).toBe("BankReceipt");
  });
});

describe("alert rules", () => {
  it("a user who is not an administrator sees none", () => {
    expect(computeRowAlerts([{ id: 1, bankEntry: "Yes" }], "payments", "USER", NOW)).toEqual({});
    expect(computeRowAlerts([{ id: 1, bankEntry: "Yes" }], "payments", undefined, NOW)).toEqual({});
  });
  it.each([
    ["Yes", true],
    ["OK", true],
    ["yes", false],
    ["", false],
    [true, false],
  ])("flag %j is set: %s", (value, set) => {
    expect(isFlagSet(value)).toBe(set);
  });
  it.each([
    ["000123", "Chq# 000123"],
    ["CASH-COUNT-4", "CASH-COUNT-4"],
    ["", "Cheque"],
    [null, "Cheque"],
  ])("cheque label of %j", (chequeNo, label) => {
    expect(chequeLabel(chequeNo)).toBe(label);
  });
});

describe("empty-field mark", () => {
  it.each([
    ["an empty party", "party", "text", "", true],
    ["a null amount", "amount", "number", null, true],
    ["a filled party", "party", "text", "Acme", false],
    ["the ref column", "ref", "text", "", false],
    ["a checkbox column", "pdcEntry", "checkbox", "", false],
    ["the payment-type select", "paymentType", "select", "", false],
    ["another select", "status", "select", "", true],
  ])("%s", (_name, columnId, type, value, marked) => {
    expect(isEmptyFieldMarked(columnId, type, value)).toBe(marked);
  });

  const configs = [{ documentType: "CHEQUE_COPY" }, { documentType: "INVOICE", requiredFor: "cheque, tt" }, { documentType: "OTHERS", requiredFor: "CASH" }];
  it.each([
    ["no configuration and no documents", [], "CHEQUE", undefined, true],
    ["no configuration with a document", ["a.pdf"], "CHEQUE", undefined, false],
    ["a cheque payment needs two types", [{ path: "a", type: "CHEQUE_COPY" }], "CHEQUE", configs, true],
    ["two distinct types suffice", [{ path: "a", type: "CHEQUE_COPY" }, { path: "b", documentType: "INVOICE" }], "CHEQUE", configs, false],
    ["two pages of one type count once", [{ path: "a", type: "INVOICE" }, { path: "b", type: "INVOICE" }], "TT", configs, true],
    ["without a payment type every configuration applies", [{ path: "a", type: "X" }, { path: "b", type: "Y" }], "", configs, true],
  ])("documents cell: %s", (_name, documents, paymentType, cfg, marked) => {
    expect(isDocsCellMarked(documents, paymentType, cfg)).toBe(marked);
  });
});

describe("alerts kept per record", () => {
  const a = { id: 1, bankEntry: "Yes" };
  const b = { id: 2, paymentType: "CHEQUE", chequeDate: "2026-06-14" };

  it("gives an unchanged record the very alert it had, and reads a changed record again", () => {
    const keep = rowAlertsKeeper();
    const first = keep([a, b], "payments", "ADMIN", NOW);
    const bDone = { ...b, realizedDate: "2026-06-14" };
    const second = keep([a, bDone], "payments", "ADMIN", NOW);
    expect(second["1"]).toBe(first["1"]);
    expect(first["2"]?.type).toBe("past_due");
    expect(second["2"]?.type).toBe("bank_entry");
  });

  it("reads a record's fields only when its alert is looked up or the map is listed", () => {
    const read: string[] = [];
    const watched = new Proxy({ id: 9, bankEntry: "Yes" } as Record<string, unknown>, {
      get: (t, k) => (k !== "id" && typeof k === "string" && read.push(k), Reflect.get(t, k)),
    });
    const alerts = rowAlertsKeeper()([a, watched, b], "payments", "ADMIN", NOW);
    expect(alerts["1"]?.type).toBe("reconciliation");
    expect("5" in alerts).toBe(false);
    expect(read).toEqual([]);
    expect(Object.keys(alerts).sort()).toEqual(["1", "2", "9"]);
    expect(alerts["9"]).toMatchObject({ recordId: "9", type: "reconciliation", table: "BankPayment" });
  });

  it.each([
    ["a field no alert reads", { ...b, ref: "INV-9" }, true],
    ["a field that ends its alert", { ...b, realizedDate: "2026-06-14" }, false],
    ["another record in its place", { ...b, id: 5 }, false],
  ])("answers the same alerts after a change to %s only while they hold", (_name, changed, same) => {
    const keep = rowAlertsKeeper();
    const first = keep([a, b], "payments", "ADMIN", NOW);
    const second = keep([a, changed], "payments", "ADMIN", NOW);
    expect(second === first).toBe(same);
    expect(second).toEqual(computeRowAlerts([a, changed], "payments", "ADMIN", NOW));
  });

  it.each([
    ["the next day", { id: 3, paymentType: "CHEQUE", chequeDate: "2026-06-16" }, "payments", new Date(2026, 5, 17, 0, 5), undefined, "past_due"],
    ["the receipts' rules", { id: 3, bankEntry: "Yes" }, "receipts", NOW, "reconciliation", undefined],
  ])("reads every record again on %s", (_name, record, which, now, before, after) => {
    const keep = rowAlertsKeeper();
    expect(keep([record], "payments", "ADMIN", NOW)["3"]?.type).toBe(before);
    expect(keep([record], which, "ADMIN", now)["3"]?.type).toBe(after);
  });
});

describe("reading record days", () => {
  it.each([
    ["a day", "2026-06-14", "past_due"],
    ["an ISO date-time at midnight UTC", "2026-06-14T00:00:00.000Z", "past_due"],
    ["a date-time late in the day", "2026-06-14T23:59:00", "past_due"],
    ["today as a date-time", "2026-06-15T00:00:00.000Z", undefined],
    ["a day that does not exist", "2026-02-30", undefined],
    ["a month that does not exist", "2026-13-01", undefined],
    ["text", "soon", undefined],
    ["blank", "  ", undefined],
  ])("%s", (_name, chequeDate, type) => {
    expect(one({ paymentType: "CHEQUE", chequeDate })?.type).toBe(type);
  });
});
