import { describe, expect, it } from "vitest";

import { receiptNarration, receiptRequest, receiptValues, typedAmountText, typedBillNo } from "@/components/receipts/receipt-row-kind";
import { NARRATION_PLACEHOLDER, fillNarration, type NarrationField } from "@/lib/narrations";

const base = receiptValues();

describe("the receipts row's narration", () => {
  const cheque = { ...base, chequeNo: "000123", chequeDate: "2025-03-01", party: "Northwind", amount: 1500, depDate: "2025-03-02" };
  it.each<[string, Record<string, unknown>, string]>([
    ["a cheque with everything", {}, "CHQ# 000123 DT: 01/03/25 RECEIVED FROM Northwind DEPOSITED ON 02/03/25 AED 1,500.00"],
    ["a cheque without its deposit date", { depDate: "" }, NARRATION_PLACEHOLDER],
    ["a cheque without its cheque date", { chequeDate: "" }, NARRATION_PLACEHOLDER],
    ["a realised cheque with a reference", { realizationDate: "2025-03-04", ref: "SI-1" }, "CHQ# 000123 DT: 01/03/25 RECEIVED FROM Northwind FOR SI-1 DEPOSITED ON 02/03/25 REALIZED ON 04/03/25 AED 1,500.00"],
    ["a TT on its realization date", { paymentType: "TT", chequeNo: "", chequeDate: "", depDate: "", realizationDate: "2025-03-04" }, "TT RECEIVED FROM Northwind ON 04/03/25 AED 1,500.00"],
    ["cash", { paymentType: "CASH", chequeNo: "" }, "CASH RECEIVED FROM Northwind ON 02/03/25 AED 1,500.00"],
    ["no amount", { amount: 0 }, NARRATION_PLACEHOLDER],
  ])("%s", (_, change, expected) => {
    expect(receiptNarration({ ...cheque, ...change })).toBe(expected);
  });

  it("follows the inputs while it is the row's own, and keeps what the user typed", () => {
    let field: NarrationField = { narration: "", autoFilled: null };
    field = fillNarration(field, receiptNarration({ ...cheque, amount: 15 }));
    expect(field.narration).toContain("AED 15.00");
    field = fillNarration(field, receiptNarration(cheque));
    expect(field.narration).toContain("AED 1,500.00");
    // Incomplete inputs leave a receipt's box empty, never the placeholder.
    field = fillNarration(field, receiptNarration({ ...cheque, party: "" }));
    expect(field.narration).toBe("");
    const typed: NarrationField = { narration: "Received against advance", autoFilled: field.autoFilled };
    expect(fillNarration(typed, receiptNarration(cheque))).toBe(typed);
  });
});

describe("the receipts row's values", () => {
  it.each([
    ["0123", "123"],
    ["0", "0"],
    ["00", ""],
    ["1203", "1203"],
    ["0A12", "0A12"],
  ])("BILL NO typed %j keeps %j", (typed, kept) => expect(typedBillNo(typed)).toBe(kept));

  it.each([
    ["05", "5"],
    ["0.5", "0.5"],
    ["0", "0"],
    ["000", "0"],
    ["120", "120"],
  ])("AMOUNT typed %j shows %j", (typed, shown) => expect(typedAmountText(typed)).toBe(shown));

  it("never sends the Tally flags, pads the cheque and leaves empty dates out", () => {
    const v = receiptValues({ id: 3, chequeNo: "45", bankEntry: "Yes", bankReconciled: "Yes", depDate: "2025-03-02T00:00:00.000Z", amount: 10 });
    expect(v).not.toHaveProperty("bankEntry");
    expect(v.status).toBe("");
    const request = receiptRequest(v, { year: 2025 });
    expect(request).not.toHaveProperty("bankEntry");
    expect(request).not.toHaveProperty("bankReconciled");
    expect(request).not.toHaveProperty("chequeDate");
    expect(request).toMatchObject({ chequeNo: "000045", depDate: "2025-03-02T00:00:00.000Z", paymentType: "CHEQUE", amount: 10, year: 2025 });
  });
});
