import { describe, expect, it } from "vitest";

import { renderToStaticMarkup } from "react-dom/server";

import { recoColumns } from "@/components/reconciliation/reco-columns";
import { dayRanges, formatDisplayDate, formatLocalDay, isoDay, missingDays, missingDaysByMonth, monthKey, monthLabel, statementPeriods } from "@/lib/reconciliation/dates";
import type { ReconciliationRow } from "@/lib/reconciliation/types";

describe("calendar day of a statement date", () => {
  it.each([
    ["2025-01-31T00:00:00.000Z", "2025-01-31", "31/01/25"],
    ["2025-02-01T00:00:00Z", "2025-02-01", "01/02/25"],
    ["2025-12-31T23:59:59.999Z", "2025-12-31", "31/12/25"],
    ["2024-02-29", "2024-02-29", "29/02/24"],
    ["2025-03-01T02:00:00+04:00", "2025-02-28", "28/02/25"],
    // Without a zone a date-time is local time: its written day, in any zone.
    ["2025-01-06T02:30:00", "2025-01-06", "06/01/25"],
    ["2025-01-06T23:30:00", "2025-01-06", "06/01/25"],
    ["", "", ""],
    ["not a date", "", ""],
    [null, "", ""],
  ])("%j is day %j shown %j", (v, day, shown) => {
    expect(isoDay(v)).toBe(day);
    expect(formatDisplayDate(v)).toBe(shown);
  });

  it("the shown date and the day agree for every hour of a year", () => {
    const start = Date.UTC(2025, 0, 1);
    for (let h = 0; h < 366 * 24; h += 7) {
      const iso = new Date(start + h * 3_600_000).toISOString();
      const [y, m, d] = isoDay(iso).split("-");
      expect(formatDisplayDate(iso)).toBe(`${d}/${m}/${y.slice(2)}`);
    }
  });

  // When a line was reconciled is a moment, shown on the user's calendar: 02:30 in Dubai on 6 Jan
  // is 22:30 UTC on 5 Jan, and 17:30 in New York on 5 Jan.
  const east = process.env.TZ === "Asia/Dubai";
  it.each<[unknown, string]>([
    ["2025-01-05T22:30:00.000Z", east ? "06/01/25" : "05/01/25"],
    ["2025-01-06T03:00:00Z", east ? "06/01/25" : "05/01/25"],
    ["2025-12-31T21:00:00.000Z", east ? "01/01/26" : "31/12/25"],
    ["2025-01-06T02:30:00", "06/01/25"],
    ["2025-01-06", "06/01/25"],
    ["", ""],
    ["not a date", ""],
    [null, ""],
  ])("the moment %j is shown as the local day %j", (v, shown) => {
    expect(formatLocalDay(v)).toBe(shown);
  });

  it("the RECO DATE column shows the local day of the link", () => {
    const col = recoColumns({ preview: null, onOpen: () => {} }).find((c) => c.id === "recoDate")!;
    const row = { statement: { id: "s1" }, link: { createdAt: "2025-01-05T22:30:00.000Z", entityType: "BANK_PAYMENT" } } as unknown as ReconciliationRow;
    const cell = (col.cell as (ctx: unknown) => React.ReactNode)({ row: { original: row }, table: {} });
    expect(renderToStaticMarkup(cell as React.ReactElement)).toContain(east ? "06/01/25" : "05/01/25");
  });

  it.each([
    ["2025-01-15T00:00:00Z", "2025-01"],
    ["bad", ""],
  ])("monthKey(%j)", (v, k) => expect(monthKey(v)).toBe(k));
  it.each([
    ["2025-01", "Jan 2025"],
    ["2024-12", "Dec 2024"],
    ["2025-13", "2025-13"],
    ["all", "all"],
  ])("monthLabel(%j)", (k, want) => expect(monthLabel(k)).toBe(want));
});

describe("periods and missing days", () => {
  const jan = { from: "2025-01-01", to: "2025-01-31" };
  const feb = { from: "2025-02-05", to: "2025-02-28" };
  it.each([
    [[jan, feb], ["2025-02-01", "2025-02-02", "2025-02-03", "2025-02-04"]],
    [[feb, jan], ["2025-02-01", "2025-02-02", "2025-02-03", "2025-02-04"]],
    [[jan, { from: "2025-02-01", to: "2025-02-10" }], []],
    [[jan, { from: "2025-01-20", to: "2025-02-10" }], []],
    // A long period swallows a later short one: the latest day covered is kept.
    [[{ from: "2025-01-01", to: "2025-03-31" }, { from: "2025-02-01", to: "2025-02-02" }, { from: "2025-04-02", to: "2025-04-03" }], ["2025-04-01"]],
    [[jan, { from: "", to: "2025-03-01" }], []],
    [[], []],
    // Across a leap day and a year end.
    [[{ from: "2024-02-20", to: "2024-02-27" }, { from: "2024-03-01", to: "2024-03-02" }], ["2024-02-28", "2024-02-29"]],
    [[{ from: "2024-12-01", to: "2024-12-30" }, { from: "2025-01-02", to: "2025-01-31" }], ["2024-12-31", "2025-01-01"]],
  ])("%j", (periods, want) => expect(missingDays(periods)).toEqual(want));

  it.each([
    [["2025-02-01", "2025-02-02", "2025-02-03", "2025-02-04"], [{ label: "01/02/25 → 04/02/25 (4 days)", count: 4 }]],
    [["2025-02-07", "2025-02-01", "2025-02-01"], [{ label: "01/02/25", count: 1 }, { label: "07/02/25", count: 1 }]],
    [[], []],
  ])("dayRanges(%j)", (days, want) => expect(dayRanges(days)).toEqual(want));

  it("take the imports' declared periods before the lines' own periods", () => {
    const imports = [
      { id: "b2", periodFrom: "2025-02-05T00:00:00.000Z", periodTo: "2025-02-28T00:00:00.000Z" },
      { id: "b1", periodFrom: "2025-01-01T00:00:00.000Z", periodTo: "2025-01-31T00:00:00.000Z" },
      { id: "bad", periodFrom: null, periodTo: "2025-01-31T00:00:00.000Z" },
    ];
    const lines = [
      { valueDate: "2025-03-09T00:00:00Z", importBatchId: null, sourceFile: "old.xls" },
      { valueDate: "2025-03-02T00:00:00Z", importBatchId: null, sourceFile: "old.xls" },
      { valueDate: "2025-03-05T00:00:00Z", importBatchId: null, sourceFile: null },
      { valueDate: "junk", importBatchId: "b9", sourceFile: null },
    ];
    expect(statementPeriods(imports, lines)).toEqual([
      { batchId: "b1", from: "2025-01-01", to: "2025-01-31" },
      { batchId: "b2", from: "2025-02-05", to: "2025-02-28" },
      { batchId: "file:old.xls", from: "2025-03-02", to: "2025-03-09" },
      { batchId: "file:?", from: "2025-03-05", to: "2025-03-05" },
    ]);
    expect(statementPeriods([], lines).map((p) => p.batchId)).toEqual(["file:old.xls", "file:?"]);
  });

  it("group missing days by month, keeping months without gaps", () => {
    const periods = [{ from: "2025-01-01", to: "2025-01-29" }, { from: "2025-02-03", to: "2025-03-31" }];
    expect(missingDaysByMonth(periods, ["2025-03", "2025-01"])).toEqual([
      { key: "2025-01", label: "Jan 2025", missing: ["2025-01-30", "2025-01-31"], ranges: [{ label: "30/01/25 → 31/01/25 (2 days)", count: 2 }] },
      { key: "2025-02", label: "Feb 2025", missing: ["2025-02-01", "2025-02-02"], ranges: [{ label: "01/02/25 → 02/02/25 (2 days)", count: 2 }] },
      { key: "2025-03", label: "Mar 2025", missing: [], ranges: [] },
    ]);
  });
});
