import { describe, expect, it } from "vitest";

import {
  BLANK_VALUE,
  columnValueFilter,
  filterOptions,
  narrowFilterOptions,
  selectAllFilterValues,
  storedFilterValue,
  toggleFilterValue,
  type ColumnFilterValue,
} from "@/lib/records/search";

const paymentTypes = ["CHEQUE", "cheque", "CASH", "TT", null, "", "Cheque"];

// The payment types of the rows that pass a filter of column "paymentType".
function kept(filter: ColumnFilterValue | undefined, values: unknown[] = paymentTypes): unknown[] {
  return values.filter((v) => columnValueFilter({ getValue: () => v }, "paymentType", filter));
}

describe("column value filter", () => {
  it.each([
    ["ticked CHEQUE keeps CHEQUE in any case; the search text filters nothing", { values: ["CHEQUE"], search: "c" }, ["CHEQUE", "cheque", "Cheque"]],
    ["search c alone keeps the CHEQUE and CASH rows", { values: [], search: "c" }, ["CHEQUE", "cheque", "CASH", "Cheque"]],
    ["the search text ignores case", { values: [], search: "tT" }, ["TT"]],
    ["two ticked values keep both", { values: ["cash", "tt"], search: "" }, ["CASH", "TT"]],
    ["(Blank) keeps the empty and missing cells", { values: [BLANK_VALUE], search: "" }, [null, ""]],
    ["neither values nor search lets every row pass", { values: [], search: "" }, paymentTypes],
    ["no filter lets every row pass", undefined, paymentTypes],
  ] as Array<[string, ColumnFilterValue | undefined, unknown[]]>)("%s", (_name, filter, rows) => {
    expect(kept(filter)).toEqual(rows);
  });

  it("numbers are filtered by their text", () => {
    expect(kept({ values: ["1500"], search: "" }, [1500, 150, "1500"])).toEqual([1500, "1500"]);
  });

  it.each([
    ["values and search", ["CASH"], "c", { values: ["CASH"], search: "c" }],
    ["values only", ["CASH"], "", { values: ["CASH"], search: "" }],
    ["search only", [], "c", { values: [], search: "c" }],
    ["neither: no filter", [], "", undefined],
  ])("the stored filter for %s", (_name, values, search, stored) => {
    expect(storedFilterValue(values, search)).toEqual(stored);
    expect(columnValueFilter.autoRemove(stored)).toBe(stored === undefined);
  });
});

describe("the values a column's popover lists", () => {
  it("counts each value as text, most frequent first, equal counts in order of first appearance", () => {
    expect(filterOptions(["CASH", "PDC", "CHEQUE", null, "CHEQUE", "", 7, "7", "PDC"])).toEqual([
      { value: "PDC", count: 2 },
      { value: "CHEQUE", count: 2 },
      { value: BLANK_VALUE, count: 2 },
      { value: "7", count: 2 },
      { value: "CASH", count: 1 },
    ]);
  });

  it.each([
    ["narrowed to values containing the text, any case", "H", ["CHEQUE", "Cash"]],
    ["an empty text narrows nothing", "", ["CHEQUE", "Cash", "PDC"]],
    ["nothing contains it: an empty list", "zz", []],
  ])("%s", (_name, search, listed) => {
    const options = [{ value: "CHEQUE", count: 3 }, { value: "Cash", count: 2 }, { value: "PDC", count: 1 }];
    expect(narrowFilterOptions(options, search).map((o) => o.value)).toEqual(listed);
  });

  it.each([
    ["ticking adds a value", ["CASH"], "PDC", ["CASH", "PDC"]],
    ["unticking removes it", ["CASH", "PDC"], "CASH", ["PDC"]],
  ])("%s", (_name, values, value, after) => {
    expect(toggleFilterValue(values, value)).toEqual(after);
  });

  it("Select all ticks every value listed after the narrowing", () => {
    const listed = narrowFilterOptions(filterOptions(["CHEQUE", "CASH", "PDC"]), "c");
    expect(selectAllFilterValues(listed)).toEqual(["CHEQUE", "CASH", "PDC"].filter((v) => v.toLowerCase().includes("c")));
  });
});
