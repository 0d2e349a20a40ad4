import { describe, expect, it } from "vitest";

import { blocksSave, checkInlineRow, maskedDateStatus, typeMaskedDate } from "@/lib/records/inline";

describe("what a masked box holds", () => {
  it.each([
    ["nothing typed", "", "dd/MM/yy", "empty"],
    ["a real day in the mask", "15/01/24", "dd/MM/yy", "complete"],
    ["a real day in a four-digit mask", "15/01/2024", "dd/MM/yyyy", "complete"],
    ["year first", "2024-01-15", "yyyy-MM-dd", "complete"],
    ["an ISO value shown as it came", "2024-01-15", "dd/MM/yy", "complete"],
    ["one digit", "1", "dd/MM/yy", "partial"],
    ["day and month only", "15/01/", "dd/MM/yy", "partial"],
    ["two year digits of four", "15/01/20", "dd/MM/yyyy", "partial"],
    ["31 February", "31/02/24", "dd/MM/yy", "invalid"],
    ["month 13", "15/13/24", "dd/MM/yy", "invalid"],
    ["29 February of a common year", "29/02/2023", "dd/MM/yyyy", "invalid"],
    ["29 February of a leap year", "29/02/2024", "dd/MM/yyyy", "complete"],
    ["day zero", "00/10/24", "dd/MM/yy", "invalid"],
  ])("%s: %s under %s is %s", (_name, shown, format, status) => {
    expect(maskedDateStatus(shown, format)).toBe(status);
  });

  it("follows the typing step by step: partial until the last digit makes a day", () => {
    let text = "";
    const statuses: string[] = [];
    for (const key of "150124") {
      const typed = text + key;
      text = typeMaskedDate(typed, typed.length, "dd/MM/yy").text;
      statuses.push(maskedDateStatus(text, "dd/MM/yy"));
    }
    expect(statuses).toEqual(["partial", "partial", "partial", "partial", "partial", "complete"]);
  });

  it.each([
    ["empty", false],
    ["complete", false],
    ["partial", true],
    ["invalid", true],
    [undefined, false],
  ] as const)("%s blocks the save: %s", (status, blocked) => {
    expect(blocksSave(status)).toBe(blocked);
  });
});

describe("a row with a box left half typed or impossible", () => {
  const year = 2024;

  it("a partial PV date blocks the save with Invalid date, though the form still holds the earlier day", () => {
    const issues = checkInlineRow(
      "BANK_PAYMENT",
      { paymentType: "TT", pvDate: "2024-03-01" },
      { year, dateStatus: { pvDate: "partial" } },
    );
    expect(issues).toEqual([{ message: "Invalid date", field: "pvDate" }]);
  });

  it("an impossible cheque date is one Invalid date, not also a working-year or format message", () => {
    const issues = checkInlineRow(
      "BANK_RECEIPT",
      { paymentType: "CHEQUE", chequeNo: "000001", chequeDate: "", depDate: "2024-05-02" },
      { year, dateStatus: { chequeDate: "invalid", depDate: "complete" }, requiredFields: { chequeDate: ["CHEQUE"] } },
    );
    expect(issues).toEqual([{ message: "Invalid date", field: "chequeDate" }]);
  });

  it("a deposit whose date box is half typed reports Invalid date rather than Date is required", () => {
    const issues = checkInlineRow("BANK_DEPOSIT", { date: "" }, { year, dateStatus: { date: "partial" } });
    expect(issues).toEqual([{ message: "Invalid date", field: "date" }]);
  });

  it("complete and empty boxes leave the usual checks to speak", () => {
    const issues = checkInlineRow(
      "BANK_PAYMENT",
      { paymentType: "CHEQUE", pvDate: "2023-12-31" },
      { year, dateStatus: { pvDate: "complete", chequeDate: "empty" }, requiredFields: { chequeNo: ["CHEQUE"] } },
    );
    expect(issues).toEqual([
      { message: "Date must be within the selected year 2024", field: "pvDate" },
      { message: "Cheque Number is required", field: "chequeNo" },
    ]);
  });
});
