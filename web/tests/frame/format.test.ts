import { describe, expect, it } from "vitest";

import {
  DATE_FORMAT_OPTIONS,
  caretAfterDigits,
  cn,
  diffChangedFields,
  formatBytes,
  formatCurrency,
  formatEnumLabel,
  formatFieldValue,
  formatMaskedDigits,
  formatNumber,
  isValidDateParts,
  isoDateToMasked,
  maskedDigitsToIsoDate,
  parseDateFormat,
  parseStringList,
  toIsoDate,
  toIsoDateTime,
  workingYears,
} from "@/lib/format";

const NBSP = "\u00a0";

it("runs in the zone the configuration asked for", () => {
  const offsets: Record<string, number> = { "Asia/Dubai": -240, "America/New_York": 300 };
  expect(new Date(2025, 0, 15).getTimezoneOffset()).toBe(offsets[process.env.TZ ?? ""]);
});

describe("amounts", () => {
  it.each([
    [0, `AED${NBSP}0.00`],
    [1234.5, `AED${NBSP}1,234.50`],
    [1234567.891, `AED${NBSP}1,234,567.89`],
    [-20, `-AED${NBSP}20.00`],
  ])("formatCurrency(%s) = %j", (amount, text) => {
    expect(formatCurrency(amount)).toBe(text);
  });

  it.each([
    [1234.5, "1,234.50"],
    [0, "0.00"],
    [1000000, "1,000,000.00"],
    [0.005, "0.01"],
  ])("formatNumber(%s) = %j", (amount, text) => {
    expect(formatNumber(amount)).toBe(text);
  });
});

describe("labels and sizes", () => {
  it.each([
    ["PAYMENT_VOUCHER", "PAYMENT VOUCHER"],
    ["DEPOSIT SLIP", "DEPOSIT SLIP"],
    ["a__b_c", "a  b c"],
    ["cheque_copy", "cheque copy"],
  ])("formatEnumLabel(%j)", (value, text) => {
    expect(formatEnumLabel(value)).toBe(text);
  });

  it.each([
    [0, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 ** 3, "5.0 GB"],
  ])("formatBytes(%s) = %j", (count, text) => {
    expect(formatBytes(count)).toBe(text);
  });
});

describe("ISO dates", () => {
  it.each([
    ["2025-03-31T20:00:00.000Z", "2025-03-31"],
    ["2025-03-31", "2025-03-31"],
    ["", ""],
  ])("toIsoDate of text %j", (value, iso) => {
    expect(toIsoDate(value)).toBe(iso);
  });

  it("toIsoDate of a date gives the UTC calendar date", () => {
    // 01:00 on 1 April 2025 at UTC+4 is still 31 March in UTC.
    expect(toIsoDate(new Date("2025-04-01T01:00:00+04:00"))).toBe("2025-03-31");
    expect(toIsoDate(new Date(Date.UTC(2025, 0, 5, 23, 59)))).toBe("2025-01-05");
  });

  it("toIsoDateTime keeps text and writes dates in UTC with milliseconds", () => {
    expect(toIsoDateTime("2025-01-05")).toBe("2025-01-05");
    expect(toIsoDateTime(new Date(Date.UTC(2025, 0, 5, 8, 30, 1, 7)))).toBe("2025-01-05T08:30:01.007Z");
  });

  it.each([
    [new Date(2026, 5, 1), [2024, 2025, 2026]],
    [new Date(2024, 0, 1), [2024]],
    [new Date(2023, 11, 31), []],
  ])("workingYears(%s)", (today, years) => {
    expect(workingYears(today)).toEqual(years);
  });
});

describe("date mask", () => {
  it.each([
    ["dd/MM/yy", { segments: ["dd", "mm", "yy"], separator: "/", isFullYear: false }],
    ["yyyy-MM-dd", { segments: ["yyyy", "mm", "dd"], separator: "-", isFullYear: true }],
    ["dd.MM.yy", { segments: ["dd"], separator: "/", isFullYear: false }],
    ["MM/qq/yyyy", { segments: ["mm", "dd", "yyyy"], separator: "/", isFullYear: true }],
  ])("parseDateFormat(%j)", (pattern, spec) => {
    expect(parseDateFormat(pattern)).toEqual(spec);
  });

  it("offers the eight patterns in order, labelled by themselves", () => {
    expect(DATE_FORMAT_OPTIONS.map((o) => o.value)).toEqual([
      "dd/MM/yy", "dd/MM/yyyy", "dd-MM-yy", "dd-MM-yyyy", "yy/MM/dd", "yy-MM-dd", "yyyy/MM/dd", "yyyy-MM-dd",
    ]);
    expect(DATE_FORMAT_OPTIONS.every((o) => o.label === o.value)).toBe(true);
  });

  it.each([
    ["dd/MM/yy", "", ""],
    ["dd/MM/yy", "1", "1"],
    ["dd/MM/yy", "15", "15/"],
    ["dd/MM/yy", "150", "15/0"],
    ["dd/MM/yy", "1501", "15/01/"],
    ["dd/MM/yy", "150125", "15/01/25"],
    ["dd/MM/yy", "15012599", "15/01/25"],
    ["dd/MM/yy", "1a5/0", "15/0"],
    ["yyyy-MM-dd", "2025", "2025-"],
    ["yyyy-MM-dd", "202501", "2025-01-"],
    ["yyyy-MM-dd", "20250131", "2025-01-31"],
    ["dd-MM-yyyy", "0101199", "01-01-199"],
  ])("formatMaskedDigits under %j of %j = %j", (pattern, digits, shown) => {
    expect(formatMaskedDigits(digits, parseDateFormat(pattern))).toBe(shown);
  });

  it.each([
    ["dd/MM/yy", "310125", "2025-01-31"],
    ["dd/MM/yyyy", "31011999", "1999-01-31"],
    ["dd/MM/yy", "010151", "1951-01-01"],
    ["dd/MM/yy", "010150", "2050-01-01"],
    ["yy-MM-dd", "250115", "2025-01-15"],
    ["MM/dd/yy", "123124", "2024-12-31"],
  ])("maskedDigitsToIsoDate under %j of %j = %j", (pattern, digits, iso) => {
    expect(maskedDigitsToIsoDate(digits, parseDateFormat(pattern))).toBe(iso);
  });

  it.each([
    ["29", "02", "2024", true],
    ["29", "02", "2025", false],
    ["31", "04", "2025", false],
    ["30", "04", "2025", true],
    ["31", "12", "1999", true],
    ["00", "01", "2025", false],
    ["01", "13", "2025", false],
    ["1x", "01", "2025", false],
    ["", "01", "2025", false],
    ["29", "02", "1900", false],
    ["29", "02", "2000", true],
  ])("isValidDateParts(%j, %j, %j) = %s", (d, m, y, ok) => {
    expect(isValidDateParts(d, m, y)).toBe(ok);
  });

  it.each([
    ["15/01", 5, "15/01/", 6],
    ["150", 3, "15/0", 4],
    ["15/0", 2, "15/0", 3],
    ["15/01/25", 8, "15/01/25", 8],
    ["", 0, "", 0],
    ["1x5", 3, "15/", 3],
  ])("caretAfterDigits(%j, %s, %j) = %s", (typed, caret, formatted, position) => {
    expect(caretAfterDigits(typed, caret, formatted)).toBe(position);
  });

  it.each([
    ["2025-01-15", "yy-MM-dd", "25-01-15"],
    ["2025-01-15", "dd/MM/yy", "15/01/25"],
    ["2025-01-15", "dd/MM/yyyy", "15/01/2025"],
    ["2025-01-15", "yyyy/MM/dd", "2025/01/15"],
    ["2025-1-15", "dd/MM/yy", "2025-1-15"],
    ["2025-01-15T00:00", "dd/MM/yy", "2025-01-15T00:00"],
  ])("isoDateToMasked(%j) under %j = %j", (iso, pattern, shown) => {
    expect(isoDateToMasked(iso, parseDateFormat(pattern))).toBe(shown);
  });
});

describe("cn", () => {
  it.each([
    [["px-2", "px-4"], "px-4"],
    [["a", false, null, undefined, "b"], "a b"],
    [[["a", { b: true, c: false }], "d"], "a b d"],
    [["text-sm text-red-500", "text-blue-500"], "text-sm text-blue-500"],
  ])("cn(%j) = %j", (args, text) => {
    expect(cn(...(args as Parameters<typeof cn>))).toBe(text);
  });
});

describe("formatFieldValue", () => {
  it.each<[unknown, string | undefined, string]>([
    ["", undefined, "none"],
    [null, "amount", "none"],
    [undefined, "amount", "none"],
    [[], "documents", "none"],
    [["uploads/a.pdf", { path: "x/b.jpg" }], "Documents", "a.pdf, b.jpg"],
    [["dir/", { filePath: "y/c.png" }, {}, 7], "documents", "dir/, c.png, document, 7"],
    [[], "tags", "none"],
    [["a", { b: 1 }, 2], "tags", 'a, {"b":1}, 2'],
    [{ a: 1 }, "meta", '{"a":1}'],
    ["2025-01-05,2025-01-06", "salesCashDate", "05/01/25, 06/01/25"],
    ["2025-01-05, soon", "salesCashDate", "05/01/25, soon"],
    ["2025-01-05", "note", "05/01/25"],
    ["2025-01-05", undefined, "05/01/25"],
    ["2025-13-45", "chequeDate", "2025-13-45"],
    ["not a date", "chequeDate", "not a date"],
    [true, "pdcEntry", "true"],
    [1500, "amount", "1500"],
    ["hello", "party", "hello"],
  ])("formatFieldValue(%j, %j) = %j", (value, field, text) => {
    expect(formatFieldValue(value, field)).toBe(text);
  });

  it("reads a date-time without offset as local time", () => {
    expect(formatFieldValue("2025-01-05T23:30:00", "date")).toBe("05/01/25");
  });

  it("shows an instant with an offset as the local date", () => {
    const instant = "2025-01-05T22:00:00Z";
    const local = new Date(instant);
    const expected = `${String(local.getDate()).padStart(2, "0")}/${String(local.getMonth() + 1).padStart(2, "0")}/25`;
    expect(formatFieldValue(instant, "date")).toBe(expected);
  });
});

describe("diffChangedFields", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>, string[], Record<string, unknown>]>([
    ["flags and number text are equal", { amount: 10, pdcEntry: true }, { amount: "10", pdcEntry: "Yes" }, [], {}],
    ["false equals the empty text", { pdcEntry: false }, { pdcEntry: "" }, [], {}],
    ["null equals absent", { note: null }, {}, [], {}],
    ["a changed value is copied", { amount: 12, party: "A" }, { amount: 10, party: "A" }, [], { amount: 12 }],
    ["ignored keys are skipped", { id: 2, year: 2025, amount: 1 }, { id: 1, year: 2024, amount: 1 }, ["id", "year"], {}],
    ["keys only in previous are not looked at", { a: 1 }, { a: 1, b: 2 }, [], {}],
    ["a value set from nothing", { note: "x" }, { note: null }, [], { note: "x" }],
    ["a value cleared to null", { note: null }, { note: "x" }, [], { note: null }],
    ["true against the empty text", { pdcEntry: true }, { pdcEntry: "" }, [], { pdcEntry: true }],
    ["different objects differ", { meta: { a: 1 } }, { meta: { a: 2 } }, [], { meta: { a: 1 } }],
    ["equal objects are equal", { meta: { a: 1 } }, { meta: { a: 1 } }, [], {}],
  ])("%s", (_name, next, previous, ignored, changed) => {
    expect(diffChangedFields(next, previous, ignored)).toEqual(changed);
  });

  it("compares a date by its ISO text", () => {
    const d = new Date(Date.UTC(2025, 0, 5));
    expect(diffChangedFields({ at: d }, { at: "2025-01-05T00:00:00.000Z" })).toEqual({});
    expect(diffChangedFields({ at: d }, { at: "2025-01-05" })).toEqual({ at: d });
  });
});

describe("parseStringList", () => {
  it.each<[unknown, string[]]>([
    ["not json", []],
    [5, []],
    [["a", 1, "b"], ["a", "b"]],
    ['["x","y",3]', ["x", "y"]],
    ['{"a":1}', []],
    [null, []],
  ])("parseStringList(%j) = %j", (value, list) => {
    expect(parseStringList(value)).toEqual(list);
  });
});
