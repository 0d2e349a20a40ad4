import { describe, expect, it } from "vitest";

import {
  buildCandidates,
  candidateKindsFor,
  checkManualMatch,
  chequeNumbersEqual,
  formatAmountCell,
  formatAmountDiff,
  statementAmount,
  stripLeadingZeros,
  visibleCandidates,
} from "@/lib/reconciliation/matching";

describe("cheque numbers", () => {
  it.each([
    [null, ""],
    ["  ", ""],
    [" 000123 ", "123"],
    ["000", "0"],
    ["0", "0"],
    ["1020", "1020"],
    ["A001", "A001"],
  ])("stripLeadingZeros(%j) is %j", (v, want) => expect(stripLeadingZeros(v)).toBe(want));

  it.each([
    ["000123", "123", true],
    ["0", "000", true],
    ["", "", false],
    [null, "", false],
    ["123", "1230", false],
    [" 55 ", "055", true],
  ])("chequeNumbersEqual(%j, %j) is %s", (a, b, want) => expect(chequeNumbersEqual(a, b)).toBe(want));
});

describe("line side", () => {
  it.each([
    ["Debit", ["BANK_PAYMENT"]],
    ["DEBIT", ["BANK_PAYMENT"]],
    ["Credit", ["BANK_RECEIPT", "BANK_DEPOSIT"]],
    ["", ["BANK_RECEIPT", "BANK_DEPOSIT"]],
    [undefined, ["BANK_RECEIPT", "BANK_DEPOSIT"]],
  ])("candidateKindsFor(%j)", (t, want) => expect(candidateKindsFor(t)).toEqual(want));

  it.each([
    [{ txnType: "debit", debit: 100, credit: 5 }, 100],
    [{ txnType: "Credit", debit: 100, credit: 5 }, 5],
    [{ txnType: "Debit", debit: null, credit: 5 }, null],
    // Texts a damaged answer may carry are no amount, never NaN.
    [{ txnType: "Debit", debit: "(100.00)" }, null],
    [{ txnType: "Credit", credit: "-" }, null],
  ])("statementAmount(%j) is %j", (s, want) => expect(statementAmount({ statement: s as never })).toBe(want));

  it.each([
    [1234.5, "1,234.50"],
    [null, ""],
    ["(100.00)", ""],
    ["-", ""],
    [0, "0.00"],
  ])("amount cell of %j is %j", (v, want) => expect(formatAmountCell(v)).toBe(want));
});

describe("formatAmountDiff", () => {
  it.each([
    [0, "exact"],
    [0.004, "exact"],
    [-0.004, "exact"],
    [0.01, "+0.01 AED"],
    [-0.01, "−0.01 AED"],
    [10, "+10.00 AED"],
    [16.01 - 6.01 - 10, "exact"],
    [-1234.5, "−1234.50 AED"],
  ])("%d gives %j", (d, want) => expect(formatAmountDiff(d)).toBe(want));
});

describe("checkManualMatch", () => {
  const base = { stmtAmount: 100, entryAmount: 100, stmtDate: "2025-03-01T00:00:00.000Z", entryDate: "2025-03-01" };
  it.each([
    [{}, null, []],
    [{ entryAmount: 100.004 }, null, []],
    [{ entryAmount: 100.01 }, null, ["Amount differs by −0.01 AED."]],
    [{ entryAmount: 89.99 }, null, ["Amount differs by +10.01 AED (over ±10 AED)."]],
    [{ entryAmount: 90 }, null, ["Amount differs by +10.00 AED."]],
    // 16.01 − 6.01 is 10.000000000000002 in floating point: exactly 1,000 cents, the plain form.
    [{ stmtAmount: 16.01, entryAmount: 6.01 }, null, ["Amount differs by +10.00 AED."]],
    [{ stmtAmount: null, entryAmount: 5 }, null, []],
    [{ entryDate: "2025-03-08" }, null, []],
    [{ entryDate: "2025-03-09" }, null, ["Dates are 8 days apart (over 7 days)."]],
    [{ entryDate: "2025-02-21", entryAmount: 50 }, null, ["Amount differs by +50.00 AED (over ±10 AED).", "Dates are 8 days apart (over 7 days)."]],
    [{ entryDate: "garbage" }, null, []],
    [{ entryLinked: true, entryReconciled: true }, "This entry is already reconciled to another statement line.", []],
    [{ entryReconciled: true }, "This entry is already marked reconciled.", []],
    [{ entryAmount: null }, "This entry has no amount — cannot reconcile.", []],
  ])("%j", (over, blocked, warnings) => {
    expect(checkManualMatch({ ...base, ...over })).toEqual({ blocked, warnings });
  });
});

describe("candidates", () => {
  const linked = new Set(["BANK_RECEIPT:r2"]);
  const lists = [
    { kind: "BANK_DEPOSIT" as const, year: 2025, records: [{ id: "d1", slNo: 7, description: "Cash", amount: 300, date: "2025-02-01" }] },
    { kind: "BANK_RECEIPT" as const, year: 2025, records: [{ id: "r2", slNo: "R2", favouredTo: "Emaar", chequeNo: "9", amount: 200, depDate: "2025-01-04" }] },
    { kind: "BANK_RECEIPT" as const, year: 2024, records: [{ id: "r1", slNo: "R1", party: "Infosys", favouredTo: "x", amount: 100, chequeDate: "2024-12-30", bankReconciled: "YES" }] },
    { kind: "BANK_PAYMENT" as const, year: 2025, records: [{ id: "p1", favoredTo: "DEWA", amount: 1 }] },
  ];
  it("are ordered by kind, then year, then as listed; payments are left out for a credit line", () => {
    const c = buildCandidates(lists, candidateKindsFor("Credit"), linked);
    expect(c.map((x) => [x.entityType, x.id, x.party, x.date, x.slNo, x.linked, x.reconciled])).toEqual([
      ["BANK_RECEIPT", "r1", "Infosys", "2024-12-30", "R1", false, true],
      ["BANK_RECEIPT", "r2", "Emaar", "2025-01-04", "R2", true, false],
      ["BANK_DEPOSIT", "d1", "Cash", "2025-02-01", "7", false, false],
    ]);
  });
  it("hide linked and reconciled records until asked, and search party, cheque and amount", () => {
    const c = buildCandidates(lists, candidateKindsFor("Credit"), linked);
    expect(visibleCandidates(c, "", false).map((x) => x.id)).toEqual(["d1"]);
    expect(visibleCandidates(c, "", true).map((x) => x.id)).toEqual(["r1", "r2", "d1"]);
    expect(visibleCandidates(c, " EMAAR ", true).map((x) => x.id)).toEqual(["r2"]);
    expect(visibleCandidates(c, "300", true).map((x) => x.id)).toEqual(["d1"]);
  });
});
