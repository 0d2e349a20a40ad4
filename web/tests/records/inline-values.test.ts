import { describe, expect, it } from "vitest";

import { digitsOnly, padChequeNo, typedAmount, typedChequeNo, uniquenessValue } from "@/lib/records/inline";

describe("row values", () => {
  it.each([
    ["12a-34", "1234"],
    ["1234567", "123456"],
    [" 0012 ", "0012"],
    ["abc", ""],
  ])("the cheque box keeps of %j: %j", (typed, kept) => {
    expect(typedChequeNo(typed)).toBe(kept);
  });

  it("the PV number keeps its digits, however many", () => {
    expect(digitsOnly("PV-2024/0012345")).toBe("20240012345");
  });

  it.each([
    ["123", "000123"],
    ["000123", "000123"],
    ["0", "000000"],
    [123, "000123"],
    ["", ""],
    [null, ""],
    ["12A", "12A"],
    ["1234567", "1234567"],
  ])("padChequeNo(%j) = %j", (value, padded) => {
    expect(padChequeNo(value)).toBe(padded);
  });

  it.each([
    ["1250.50", 1250.5],
    [" 12 ", 12],
    ["", 0],
    ["abc", 0],
    ["Infinity", 0],
    [99, 99],
    [Number.NaN, 0],
    [null, 0],
  ])("typedAmount(%j) = %s", (typed, amount) => {
    expect(typedAmount(typed)).toBe(amount);
  });

  it.each([
    ["chequeNo", "123", "000123"],
    ["chequeNo", "", null],
    ["chequeNo", null, null],
    ["pvNo", "  ", null],
    ["pvNo", "0045", "0045"],
    ["pvNo", 45, "45"],
  ])("a uniqueness check of %s with %j asks about %j", (field, value, asked) => {
    expect(uniquenessValue(field, value)).toBe(asked);
  });
});
