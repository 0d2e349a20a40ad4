import { describe, expect, it } from "vitest";

import {
  NARRATION_PLACEHOLDER as P,
  buildDepositNarration,
  buildPaymentNarration,
  buildReceiptNarration,
  isNoNarration,
  isReceiptNarrationComplete,
  type DepositNarrationInput,
  type PaymentNarrationInput,
  type ReceiptNarrationInput,
} from "@/lib/narrations";

const cheque: PaymentNarrationInput = {
  paymentType: "CHEQUE",
  pvNo: "PV12",
  pvDate: "2025-03-01",
  chequeNo: "000123",
  chequeDate: "2025-03-01",
  favoredTo: "ACME TRADING",
  description: "RENT",
  amount: 1234.5,
  pdcEntry: false,
};

describe("payment narration", () => {
  it.each<[string, Partial<PaymentNarrationInput>, string]>([
    ["a cheque dated on its PV date", {}, "CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["a cheque dated before its PV date", { chequeDate: "2025-02-20" }, "CHQ# 000123 DT: 20/02/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["a post-dated cheque without its PDC entry", { chequeDate: "2025-03-15" }, "PDC CHQ# 000123 DT: 15/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["a post-dated cheque whose PDC entry is set", { chequeDate: "2025-03-15", pdcEntry: true }, P],
    ["a PDC entry stored as Yes counts as set", { chequeDate: "2025-03-15", pdcEntry: "Yes" }, P],
    ["an empty type is a cheque, never post-dated", { paymentType: "", chequeDate: "2025-03-15" }, "CHQ# 000123 DT: 15/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["an unknown type is a cheque", { paymentType: "DD" }, "CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["a cheque without a description", { description: "" }, P],
    ["a cheque without a PV number", { pvNo: null }, P],
    ["a cheque with blanks for a payee", { favoredTo: "   " }, P],
    ["an amount of 0", { amount: 0 }, P],
    ["an amount as the text 5000", { amount: "5000" }, "CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 5,000.00"],
    ["an amount as text that is no number", { amount: "abc" }, P],
    ["large amounts get grouping", { amount: 1234567.891 }, "CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234,567.89"],
    ["date-time texts keep their own day", { pvDate: "2025-03-01T00:00:00.000Z", chequeDate: "2025-03-31T00:00:00Z" }, "PDC CHQ# 000123 DT: 31/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["Date objects are written as their local day", { pvDate: new Date(2025, 0, 5), chequeDate: new Date(2025, 0, 5) }, "CHQ# 000123 DT: 05/01/25; Ref: PJV: PV12 DT: 05/01/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["an unreadable date is written empty", { chequeDate: "someday" }, "CHQ# 000123 DT: ; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED 1,234.50"],
    ["TT with everything", { paymentType: "TT" }, "TT Issued to ACME TRADING on 01/03/25 for RENT AED 1,234.50"],
    ["TT without a PV date", { paymentType: "TT", pvDate: "" }, "TT Issued to ACME TRADING for RENT AED 1,234.50"],
    ["TT needs no cheque or PV number", { paymentType: "TT", chequeNo: "", chequeDate: null, pvNo: "" }, "TT Issued to ACME TRADING on 01/03/25 for RENT AED 1,234.50"],
    ["TT without a description", { paymentType: "TT", description: "" }, P],
    ["TT with an amount of 0", { paymentType: "TT", amount: 0 }, P],
    ["cash with everything", { paymentType: "CASH" }, "CASH WITHDRAWAL CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 FOR RENT AED 1,234.50"],
    ["cash without a description", { paymentType: "CASH", description: "" }, "CASH WITHDRAWAL CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 AED 1,234.50"],
    ["cash without a payee", { paymentType: "CASH", favoredTo: "" }, P],
    ["cash without a cheque date", { paymentType: "CASH", chequeDate: "" }, P],
    ["a post-dated cash payment is no PDC", { paymentType: "CASH", chequeDate: "2025-03-15" }, "CASH WITHDRAWAL CHQ# 000123 DT: 15/03/25; Ref: PJV: PV12 DT: 01/03/25 FOR RENT AED 1,234.50"],
    ["a negative amount is written with its sign", { amount: -12 }, "CHQ# 000123 DT: 01/03/25; Ref: PJV: PV12 DT: 01/03/25 ISSUED TO ACME TRADING FOR RENT AED -12.00"],
  ])("%s", (_name, change, expected) => {
    expect(buildPaymentNarration({ ...cheque, ...change })).toBe(expected);
  });

  it("dates never shift a day in this zone, across the year's ends and clock changes", () => {
    for (const [iso, written] of [
      ["2024-01-01", "01/01/24"],
      ["2024-12-31", "31/12/24"],
      ["2024-03-10", "10/03/24"],
      ["2024-11-03", "03/11/24"],
      ["2024-02-29", "29/02/24"],
    ]) {
      expect(buildPaymentNarration({ ...cheque, paymentType: "TT", pvDate: iso })).toBe(`TT Issued to ACME TRADING on ${written} for RENT AED 1,234.50`);
    }
  });
});

const receipt: ReceiptNarrationInput = {
  paymentType: "CHEQUE",
  chequeNo: "004411",
  chequeDate: "2025-04-02",
  party: "GULF FOODS",
  ref: "INV 77",
  amount: 900,
  depDate: "2025-04-03",
  realizationDate: "2025-04-06",
};

describe("receipt narration", () => {
  it.each<[string, Partial<ReceiptNarrationInput>, string]>([
    ["a cheque realised", {}, "CHQ# 004411 DT: 02/04/25 RECEIVED FROM GULF FOODS FOR INV 77 DEPOSITED ON 03/04/25 REALIZED ON 06/04/25 AED 900.00"],
    ["a cheque not yet realised", { realizationDate: "" }, "CHQ# 004411 DT: 02/04/25 RECEIVED FROM GULF FOODS FOR INV 77 DEPOSITED ON 03/04/25 AED 900.00"],
    ["a cheque without a reference", { ref: "" }, "CHQ# 004411 DT: 02/04/25 RECEIVED FROM GULF FOODS DEPOSITED ON 03/04/25 REALIZED ON 06/04/25 AED 900.00"],
    ["a cheque without a deposit date", { depDate: null }, P],
    ["a cheque without a cheque number", { chequeNo: "" }, P],
    ["a cheque without a party", { party: "" }, P],
    ["an empty type is a cheque", { paymentType: "" }, "CHQ# 004411 DT: 02/04/25 RECEIVED FROM GULF FOODS FOR INV 77 DEPOSITED ON 03/04/25 REALIZED ON 06/04/25 AED 900.00"],
    ["TT with a deposit date", { paymentType: "TT" }, "TT RECEIVED FROM GULF FOODS FOR INV 77 ON 03/04/25 AED 900.00"],
    ["TT with only a realization date uses it", { paymentType: "TT", depDate: "" }, "TT RECEIVED FROM GULF FOODS FOR INV 77 ON 06/04/25 AED 900.00"],
    ["TT without any date", { paymentType: "TT", depDate: "", realizationDate: undefined }, P],
    ["TT needs no cheque", { paymentType: "TT", chequeNo: "", chequeDate: "", ref: "" }, "TT RECEIVED FROM GULF FOODS ON 03/04/25 AED 900.00"],
    ["cash", { paymentType: "CASH" }, "CASH RECEIVED FROM GULF FOODS FOR INV 77 ON 03/04/25 AED 900.00"],
    ["cash with only a realization date", { paymentType: "CASH", depDate: "" }, P],
    ["an amount of 0", { amount: 0 }, P],
    ["an amount as text", { amount: "1234.5" }, "CHQ# 004411 DT: 02/04/25 RECEIVED FROM GULF FOODS FOR INV 77 DEPOSITED ON 03/04/25 REALIZED ON 06/04/25 AED 1,234.50"],
  ])("%s", (_name, change, expected) => {
    const input = { ...receipt, ...change };
    expect(buildReceiptNarration(input)).toBe(expected);
    expect(isReceiptNarrationComplete(input)).toBe(expected !== P);
  });
});

describe("deposit narration", () => {
  it.each<[string, DepositNarrationInput, string]>([
    ["amount and date only", { amount: 500, date: "2025-05-04" }, "DEPOSITED ON 04/05/25 AED 500.00"],
    [
      "every piece, sales cash dates as stored",
      { type: "CASH", salesCashDate: "2025-05-01,2025-05-02", description: "Shop 3", amount: "1500", date: "2025-05-04" },
      "CASH SALES CASH DT: 2025-05-01,2025-05-02 (Shop 3) DEPOSITED ON 04/05/25 AED 1,500.00",
    ],
    ["a date as a Date", { amount: 1, date: new Date(2025, 11, 31) }, "DEPOSITED ON 31/12/25 AED 1.00"],
    ["a date-time text", { amount: 1, date: "2025-12-31T00:00:00.000Z" }, "DEPOSITED ON 31/12/25 AED 1.00"],
    ["no amount", { amount: 0, date: "2025-05-04", type: "CASH" }, P],
    ["no date", { amount: 10, date: "" }, P],
    ["blank pieces are left out", { amount: 10, date: "2025-05-04", type: " ", description: "", salesCashDate: "" }, "DEPOSITED ON 04/05/25 AED 10.00"],
  ])("%s", (_name, input, expected) => {
    expect(buildDepositNarration(input)).toBe(expected);
  });
});

describe("no narration", () => {
  it.each<[unknown, boolean]>([
    [P, true],
    ["", true],
    ["   ", true],
    [null, true],
    [undefined, true],
    ["TT RECEIVED FROM X ON 01/01/25 AED 1.00", false],
  ])("%j counts as none: %s", (text, none) => {
    expect(isNoNarration(text)).toBe(none);
  });
});
