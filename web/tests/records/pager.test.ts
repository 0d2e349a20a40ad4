import { describe, expect, it } from "vitest";

import { clampPageIndex, pageCount, pageText, pagerMoves, resizedPagination, rowsThatFit, selectionText } from "@/lib/records/search";

describe("automatic page size", () => {
  it.each([
    ["a 500 px box, 40 px header, 36 px rows", 500, 40, 36, 12],
    ["a box smaller than one row still shows one", 60, 40, 36, 1],
    ["a box with no height yet shows one", 0, 40, 36, 1],
    ["no header measured counts 48 px", 500, null, 36, 12],
    ["no row measured counts 48 px", 500, 40, null, 9],
    ["an unlaid-out row of 0 px counts 48 px, never infinitely many", 500, 40, 0, 9],
    ["an exact fit keeps the 4 px slack", 40 + 4 + 10 * 36, 40, 36, 10],
    ["a pixel short of the slack loses the last row", 40 + 3 + 10 * 36, 40, 36, 9],
  ])("%s: %d rows", (_name, container, header, rowHeight, rows) => {
    expect(rowsThatFit(container, header, rowHeight)).toBe(rows);
  });

  it.each([
    ["10 to 25 on index 3 keeps row 30 on the page shown", { pageIndex: 3, pageSize: 10 }, 25, { pageIndex: 1, pageSize: 25 }],
    ["25 to 10 on index 1 shows row 25's page", { pageIndex: 1, pageSize: 25 }, 10, { pageIndex: 2, pageSize: 10 }],
    ["first page stays first", { pageIndex: 0, pageSize: 12 }, 7, { pageIndex: 0, pageSize: 7 }],
  ])("%s", (_name, state, size, after) => {
    expect(resizedPagination(state, size)).toEqual(after);
  });

  it("an equal size changes nothing", () => {
    const state = { pageIndex: 4, pageSize: 12 };
    expect(resizedPagination(state, 12)).toBe(state);
  });
});

describe("pager", () => {
  it.each([
    ["rows fill pages exactly", 30, 10, 3],
    ["a part page counts", 31, 10, 4],
    ["no rows still show page 1 of 1", 0, 10, 1],
  ])("%s", (_name, rows, size, pages) => {
    expect(pageCount(rows, size)).toBe(pages);
  });

  it.each([
    ["rows shrank under the last page: the new last page", 7, 45, 10, 4],
    ["all rows filtered away: the first page", 3, 0, 10, 0],
    ["a page that still exists stays", 2, 45, 10, 2],
  ])("%s", (_name, index, rows, size, clamped) => {
    expect(clampPageIndex(index, rows, size)).toBe(clamped);
  });

  it.each([
    ["rows selected", 2, 40, "2 of 40 row(s) selected."],
    ["none selected", 0, 40, ""],
  ])("left text, %s", (_name, selected, filtered, text) => {
    expect(selectionText(selected, filtered)).toBe(text);
  });

  it.each([
    ["the first page", 0, 3, "Page 1 of 3", { first: false, previous: false, next: true, last: true }],
    ["a middle page", 1, 3, "Page 2 of 3", { first: true, previous: true, next: true, last: true }],
    ["the last page", 2, 3, "Page 3 of 3", { first: true, previous: true, next: false, last: false }],
    ["the only page", 0, 1, "Page 1 of 1", { first: false, previous: false, next: false, last: false }],
  ])("on %s", (_name, index, pages, text, moves) => {
    expect(pageText(index, pages)).toBe(text);
    expect(pagerMoves(index, pages)).toEqual(moves);
  });
});
