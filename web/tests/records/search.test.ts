import { describe, expect, it } from "vitest";

import { DATE_FORMATS } from "@/lib/format";
import {
  VARIANT_SEPARATOR,
  buildGlobalFilter,
  isColumnSearchable,
  searchText,
  type ColumnTypeConfig,
  type ColumnTypeSetting,
} from "@/lib/records/search";

const row = (values: Record<string, unknown>) => ({ getValue: (id: string) => values[id] });

// Whether the table search finds `term` in one cell of column "c" under the given setting; the
// whole-table search over that one column must say the same.
function finds(value: unknown, setting: ColumnTypeConfig[string], term: string): boolean {
  const config: ColumnTypeConfig = setting === undefined ? {} : { c: setting };
  const filter = buildGlobalFilter(config);
  const found = filter(row({ c: value }), "c", term);
  const needle = filter.resolveFilterValue(term);
  const search = filter.recordSearch(["c"]);
  expect(needle === "" || search.matches(row({ c: value }), needle)).toBe(found);
  const one = row({ c: value });
  expect(needle === "" || search.find({ list: [one], at: () => one }, needle)[0] === 1).toBe(found);
  return found;
}

describe("table search over dates", () => {
  const formats: Array<[string, ColumnTypeConfig[string]]> = [
    ["a date column without a format", "date"],
    ...Object.values(DATE_FORMATS).map((format): [string, ColumnTypeSetting] => [`a date column shown as ${format}`, { type: "date", format }]),
  ];

  // Days come as "yyyy-MM-dd" or, from the server, as midnight UTC: the day is the one written.
  const STORED = ["2026-01-15", "2026-01-15T00:00:00.000Z"];

  it.each(formats)("15/01 and the ISO text find 15 January in %s, stored either way", (_name, setting) => {
    for (const stored of STORED) {
      expect(finds(stored, setting, "15/01")).toBe(true);
      expect(finds(stored, setting, "2026-01-15")).toBe(true);
      expect(finds(stored, setting, "15/01/2026")).toBe(true);
      expect(finds(stored, setting, "2026/01/15")).toBe(true);
      expect(finds(stored, setting, "14/01")).toBe(false);
      expect(finds(stored, setting, "16/01")).toBe(false);
    }
  });

  it.each([
    ["the column's own format", { type: "date", format: "dd-MM-yy" } as const, "15-01-26", true],
    ["the day before, which a UTC reading of local midnight gives east of UTC", "date" as const, "2026-01-14", false],
    ["the day before in the short form", "date" as const, "14/01", false],
    ["a text that is no date", "date" as const, "not a date", false],
    ["a day that does not exist", "date" as const, "2026-02-31", false],
  ])("%s", (_name, setting, term, found) => {
    const value = term === "not a date" || term === "2026-02-31" ? term : "2026-01-15";
    expect(finds(value, setting, term)).toBe(found);
  });

  it("a list of dates in a date column is searched date by date", () => {
    expect(finds(["2026-01-15", "2026-02-03"], "date", "03/02/26")).toBe(true);
  });

  it("a date format that cannot be read is skipped, the others still match", () => {
    expect(finds("2026-01-15", { type: "date", format: "no such pattern Q!" }, "15/01")).toBe(true);
  });
});

describe("table search over amounts", () => {
  it.each([
    ["en-AE grouping with two decimals, no format", "number", 1234567.5, "1,234,567.50", true],
    ["en-AE grouping with two decimals, raw format", { type: "number", format: "raw" }, 1234567.5, "1,234,567.50", true],
    ["the plain number text", "number", 1234567.5, "1234567.5", true],
    ["a number held as text", "number", "2500", "2,500.00", true],
    ["two fixed decimals", { type: "number", format: "decimal" }, 12.5, "12.50", true],
    ["two fixed decimals show no grouping", { type: "number", format: "decimal" }, 1234.5, "1,234", false],
    ["a text that is no number stays searchable as text", "number", "n/a", "n/a", true],
    ["blanks are no number: no 0.00 to find", "number", "  ", "0.00", false],
    ["a column without a type searches the plain text only", undefined, 1234567.5, "1,234,567.50", false],
    ["a huge number is found by its exponent", "number", 1e21, "1e+21", true],
    ["a term with another letter finds no number", "number", 1234, "1234x", false],
    ["a number held as text with a letter stays searchable as text", "number", "12b", "12b", true],
    ["a cheque number is found as shown, with its leading zeros", "number", "000123", "000123", true],
    ["a cheque number is found by its first padded digits", "number", "000123", "0001", true],
    ["a cheque number is found as a number too", "number", "000123", "123", true],
    ["a padded number under a format is found as stored", { type: "number", format: "decimal" }, "0042", "0042", true],
  ] as const)("%s", (_name, setting, value, term, found) => {
    expect(finds(value, setting, term)).toBe(found);
  });

  it.each([
    ["separator", "de-DE", 1234.5, "1.234,5"],
    ["decimal-separator", "de-DE", 1234.5, "1.234,50"],
    ["separator", "en-US", 1234.5, "1,234.5"],
  ] as const)("the %s format follows the user's locale (%s)", (format, locale, value, shown) => {
    expect(searchText(value, { type: "number", format }, { locale }).split(VARIANT_SEPARATOR)).toContain(shown);
  });
});

describe("table search over flags, lists and other values", () => {
  it.each([
    ["yes finds Yes", "Yes", "yes", true],
    ["yes finds true", true, "yes", true],
    ["no finds No", "No", "no", true],
    ["no finds false", false, "no", true],
    ["no does not find the empty value", "", "no", false],
    ["no does not find a missing value", null, "no", false],
    ["yes does not find false", false, "yes", false],
  ])("checkbox: %s", (_name, value, term, found) => {
    expect(finds(value, "checkbox", term)).toBe(found);
  });

  it.each([
    ["a term across two variants finds nothing", ["abc", "def"], "cd", false],
    ["each item of a list is found", ["abc", "def"], "def", true],
    ["an object holds nothing to find", { name: "abc" }, "abc", false],
    ["a text is found whatever the case", "Emirates NBD", "  emirates n ", true],
    ["a blank term lets the row pass", "anything", "   ", true],
    ["a blank term passes an empty cell", null, "", true],
    ["a term never matches an empty cell", null, "x", false],
  ])("%s", (_name, value, term, found) => {
    expect(finds(value, undefined, term)).toBe(found);
  });

  it("a date whose two variants meet never matches across them", () => {
    // "…+04:00" or "…-05:00" is followed by "2026-01-15": the end of one and the start of the next.
    const text = searchText("2026-01-15T00:00:00", { type: "date" });
    const [first, second] = text.split(VARIANT_SEPARATOR);
    const across = first.slice(-2) + second.slice(0, 2);
    expect(text.toLowerCase().replaceAll(VARIANT_SEPARATOR, "")).toContain(across);
    expect(finds("2026-01-15T00:00:00", "date", across)).toBe(false);
  });

  it("variants are listed once each, empty ones dropped", () => {
    expect(searchText(["a", "", "a", null, "b"])).toBe(`a${VARIANT_SEPARATOR}b`);
  });
});

describe("the whole-table search over a record", () => {
  const record = { party: "Falcon Logistics", amount: 1234.5, date: "2026-01-15", ref: "INV-12" };
  const config: ColumnTypeConfig = { amount: "number", date: "date" };
  it.each([
    ["a word", "logistics", true],
    ["an amount's grouped form", "1,234.50", true],
    ["digits in a text column", "12", true],
    ["a date's other form", "15/01", true],
    ["a term across two cells", "logistics1234", false],
    ["a term across two cells the other way round", "inv-121234", false],
    ["a word no cell holds", "acme", false],
  ])("%s", (_name, needle, found) => {
    const search = buildGlobalFilter(config).recordSearch(["party", "amount", "date", "ref"]);
    expect(search.matches({ getValue: (id) => record[id as keyof typeof record], original: record }, needle)).toBe(found);
  });
});

describe("which columns the search looks in", () => {
  it.each([
    ["a text column", { hasAccessor: true }, [null, "CHEQUE"], true],
    ["a number column", { hasAccessor: true }, [undefined, 12.5], true],
    ["the documents: a list first, texts later", { hasAccessor: true }, [null, ["a.pdf"], "b.pdf"], false],
    ["a flag column of booleans", { hasAccessor: true }, [true, "Yes"], false],
    ["an enabled flag column", { hasAccessor: true, enableGlobalFilter: true }, [true], true],
    ["a disabled text column", { hasAccessor: true, enableGlobalFilter: false }, ["a"], false],
    ["a render-only column, even enabled", { hasAccessor: false, enableGlobalFilter: true }, ["a"], false],
    ["a column with no values", { hasAccessor: true }, [null, undefined], false],
  ])("%s", (_name, column, values, searched) => {
    expect(isColumnSearchable(column, values)).toBe(searched);
  });
});
