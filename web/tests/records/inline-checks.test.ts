import { describe, expect, it } from "vitest";

import {
  checkInlineRow,
  dateFieldCheck,
  isEmptyFieldValue,
  requiredFieldLabel,
  requiredFieldsCheck,
  salesCashDateParts,
  workingYearCheck,
  type FieldIssue,
} from "@/lib/records/inline";

function collect(run: (sink: (issue: FieldIssue) => void) => void): FieldIssue[] {
  const issues: FieldIssue[] = [];
  run((issue) => issues.push(issue));
  return issues;
}

describe("empty field values", () => {
  it.each([
    [undefined, true],
    [null, true],
    [false, true],
    [0, true],
    [Number.NaN, true],
    ["", true],
    ["   ", true],
    ["0", false],
    ["000123", false],
    [true, false],
    [5, false],
    [-1, false],
  ])("isEmptyFieldValue(%j) = %s", (value, empty) => {
    expect(isEmptyFieldValue(value)).toBe(empty);
  });
});

describe("requiredFieldsCheck", () => {
  it.each([
    ["chequeNo", "Cheque Number"],
    ["chequeDate", "Cheque Date"],
    ["pvNo", "PvNo"],
    ["pvDate", "PvDate"],
    ["ref", "Ref"],
  ])("the label of %s is %s", (field, label) => {
    expect(requiredFieldLabel(field)).toBe(label);
  });

  it.each([
    ["TT with no cheque number passes", { paymentType: "TT" }, { chequeNo: ["CHEQUE"] }, []],
    ["CHEQUE with no cheque number fails", { paymentType: "CHEQUE" }, { chequeNo: ["CHEQUE"] }, [{ field: "chequeNo", message: "Cheque Number is required" }]],
    ["CHEQUE with no PV number fails", { paymentType: "CHEQUE", pvNo: " " }, { pvNo: ["CHEQUE"] }, [{ field: "pvNo", message: "PvNo is required" }]],
    ["a blank cheque number is missing", { paymentType: "CHEQUE", chequeNo: "  " }, { chequeNo: ["CHEQUE"] }, [{ field: "chequeNo", message: "Cheque Number is required" }]],
    ["a given cheque number passes", { paymentType: "CHEQUE", chequeNo: "000123" }, { chequeNo: ["CHEQUE"] }, []],
    ["no payment type requires nothing", { paymentType: "" }, { chequeNo: ["CHEQUE"], pvDate: ["CHEQUE"] }, []],
    [
      "one issue per missing field, in the map's order",
      { paymentType: "TT", chequeDate: "" },
      { pvDate: ["CHEQUE", "TT"], chequeNo: ["CHEQUE"], chequeDate: ["TT"] },
      [
        { field: "pvDate", message: "PvDate is required" },
        { field: "chequeDate", message: "Cheque Date is required" },
      ],
    ],
    ["an empty map requires nothing", { paymentType: "CHEQUE" }, {}, []],
    ["a map that is no map requires nothing", { paymentType: "CHEQUE" }, null, []],
    ["a rule that is no list is no rule", { paymentType: "CHEQUE" }, { chequeNo: true, pvNo: "CHEQUE" }, []],
  ])("%s", (_name, values, map, issues) => {
    expect(collect((sink) => requiredFieldsCheck(values, sink, map as never))).toEqual(issues);
  });

  it("reads the payment type from the field it is told", () => {
    const issues = collect((sink) => requiredFieldsCheck({ kind: "CHEQUE" }, sink, { chequeNo: ["CHEQUE"] }, { paymentTypeField: "kind" }));
    expect(issues).toEqual([{ field: "chequeNo", message: "Cheque Number is required" }]);
  });
});

describe("dateFieldCheck", () => {
  it.each([
    ["", "dd/MM/yy", null],
    [null, "dd/MM/yy", null],
    [undefined, "dd/MM/yy", null],
    ["2024-01-15", "dd/MM/yy", null],
    ["2024-02-29", "dd/MM/yy", null],
    ["2024-13-01", "dd/MM/yy", "Invalid date"],
    ["2023-02-29", "dd/MM/yy", "Invalid date"],
    ["2024-04-31", "dd/MM/yy", "Invalid date"],
    ["2024-00-10", "dd/MM/yy", "Invalid date"],
    ["15/01/2024", "dd/MM/yy", "Invalid date format - expected DD/MM/YY"],
    ["2024-1-15", "dd/MM/yy", "Invalid date format - expected DD/MM/YY"],
    ["2024-01-15T00:00:00Z", "dd/MM/yy", "Invalid date format - expected DD/MM/YY"],
    ["15/01/2024", "dd-MM-yyyy", "Invalid date format - expected DD-MM-YYYY"],
  ])("%j under %s: %s", (value, format, message) => {
    const issues = collect((sink) => expect(dateFieldCheck("pvDate", format)(value, sink)).toBe(message === null));
    expect(issues).toEqual(message === null ? [] : [{ field: "pvDate", message }]);
  });

  it("names DD/MM/YY when no format is given", () => {
    expect(collect((sink) => dateFieldCheck("chequeDate")("1/1/24", sink))).toEqual([
      { field: "chequeDate", message: "Invalid date format - expected DD/MM/YY" },
    ]);
  });
});

describe("working year", () => {
  it.each([
    ["2024-01-01", 2024, true],
    ["2024-12-31", 2024, true],
    ["2023-12-31", 2024, false],
    ["2025-01-01", 2024, false],
  ])("%s in %i: %s", (value, year, ok) => {
    const issues = collect((sink) => expect(workingYearCheck("pvDate", year)(value, sink)).toBe(ok));
    expect(issues).toEqual(ok ? [] : [{ field: "pvDate", message: `Date must be within the selected year ${year}` }]);
  });
});

describe("sales cash date parts", () => {
  it.each([
    ["2024-01-01,2024-01-02", ["2024-01-01", "2024-01-02"]],
    [" 2024-01-01 , 2024-01-02 ", ["2024-01-01", "2024-01-02"]],
    ["2024-01-01,", ["2024-01-01"]],
    ["", []],
    [null, []],
  ])("%j -> %j", (value, parts) => {
    expect(salesCashDateParts(value)).toEqual(parts);
  });
});

describe("a row's checks by kind", () => {
  const chequeRules = { chequeNo: ["CHEQUE"] };
  it.each([
    ["a payment in the working year passes", "BANK_PAYMENT", { paymentType: "TT", pvDate: "2024-03-01" }, []],
    [
      "a payment whose PV date lies in 2023 fails naming 2024",
      "BANK_PAYMENT",
      { paymentType: "TT", pvDate: "2023-12-31" },
      [{ field: "pvDate", message: "Date must be within the selected year 2024" }],
    ],
    ["a payment without a PV date is not judged by year", "BANK_PAYMENT", { paymentType: "TT", pvDate: "" }, []],
    [
      "a payment's cheque and realized dates are checked, but not against the year",
      "BANK_PAYMENT",
      { paymentType: "TT", chequeDate: "2023-13-01", realizedDate: "2023-05-01" },
      [{ field: "chequeDate", message: "Invalid date" }],
    ],
    [
      "a PV date that is no day gets one issue, not a year one too",
      "BANK_PAYMENT",
      { paymentType: "TT", pvDate: "2023-02-30" },
      [{ field: "pvDate", message: "Invalid date" }],
    ],
    [
      "a cheque payment needs its cheque number",
      "BANK_PAYMENT",
      { paymentType: "CHEQUE", pvDate: "2024-03-01" },
      [{ field: "chequeNo", message: "Cheque Number is required" }],
    ],
    [
      "a receipt is judged by its deposit date",
      "BANK_RECEIPT",
      { paymentType: "TT", depDate: "2025-01-01", chequeDate: "2023-01-01" },
      [{ field: "depDate", message: "Date must be within the selected year 2024" }],
    ],
    [
      "a receipt's realization date is checked",
      "BANK_RECEIPT",
      { paymentType: "TT", realizationDate: "01/02/2024" },
      [{ field: "realizationDate", message: "Invalid date format - expected DD/MM/YY" }],
    ],
    ["a deposit needs its date", "BANK_DEPOSIT", { date: "" }, [{ field: "date", message: "Date is required" }]],
    [
      "a deposit outside the working year fails",
      "BANK_DEPOSIT",
      { date: "2023-06-01" },
      [{ field: "date", message: "Date must be within the selected year 2024" }],
    ],
    [
      "each sales cash date is checked",
      "BANK_DEPOSIT",
      { date: "2024-06-01", salesCashDate: "2024-05-30,2024-05-32, 31/05/24" },
      [
        { field: "salesCashDate", message: "Invalid date" },
        { field: "salesCashDate", message: "Invalid date format - expected DD/MM/YY" },
      ],
    ],
    ["a deposit ignores the required-fields map", "BANK_DEPOSIT", { date: "2024-06-01", paymentType: "CHEQUE" }, []],
  ])("%s", (_name, kind, values, issues) => {
    expect(checkInlineRow(kind as never, values, { year: 2024, requiredFields: chequeRules })).toEqual(issues);
  });
});
