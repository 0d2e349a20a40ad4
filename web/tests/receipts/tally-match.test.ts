import { describe, expect, it } from "vitest";

import { confirmRows, showMatchDate, summariseConfirm, toggleVisible, visibleMatches, selectedTotal, type MatchRow } from "@/lib/tally";

const row = (id: number, slNo: string, paymentType: string, amount: number | null, realizationDate: string | null): MatchRow => ({
  receipt: { id, slNo, chequeNo: `00000${id}`, amount, realizationDate, updatedAt: `t${id}`, receipt: { paymentType } },
  tier: "CHEQUE",
  voucher: { voucherNumber: `R/${id}`, amount },
  proposedFields: { bankEntry: "Yes" },
});

const ROWS = [
  row(1, "10", "CHEQUE", 500, "2025-03-02T00:00:00.000Z"),
  row(2, "2", "TT", 900, null),
  row(3, "A-1", "", 100, "2025-03-01T00:00:00.000Z"),
  row(4, "7", "TT", null, "2025-03-05"),
];
const ids = (rows: MatchRow[]) => rows.map((r) => r.receipt.id);

describe("the matched rows shown", () => {
  it.each<[string, string, Parameters<typeof visibleMatches>[2], number[]]>([
    ["by receipt number, unnumbered last", "all", "slNo", [2, 4, 1, 3]],
    ["oldest first, none as 1970", "all", "dateAsc", [2, 3, 1, 4]],
    ["newest first, none last", "all", "dateDesc", [4, 1, 3, 2]],
    ["highest amount first", "all", "amountDesc", [2, 1, 3, 4]],
    ["lowest amount first, none as 0", "all", "amountAsc", [4, 3, 1, 2]],
    ["by payment type, ties by number", "all", "paymentType", [3, 1, 2, 4]],
    ["an empty type counts as a cheque", "CHEQUE", "slNo", [1, 3]],
    ["TT only", "TT", "amountDesc", [2, 4]],
  ])("%s", (_, filter, sort, expected) => expect(ids(visibleMatches(ROWS, filter, sort))).toEqual(expected));

  it("Clear on a filtered view unselects only the visible rows", () => {
    const all = new Set(ROWS.map((r) => String(r.receipt.id)));
    const tt = visibleMatches(ROWS, "TT", "slNo");
    const cleared = toggleVisible(all, tt);
    expect([...cleared].sort()).toEqual(["1", "3"]);
    expect(selectedTotal(ROWS, cleared)).toEqual({ count: 2, total: 600 });
    expect([...toggleVisible(cleared, tt)].sort()).toEqual(["1", "2", "3", "4"]);
    expect(confirmRows(ROWS, cleared).map((r) => [r.entityId, r.previewUpdatedAt, r.previewChequeNo])).toEqual([
      [1, "t1", "000001"],
      [3, "t3", "000003"],
    ]);
  });
});

describe("the confirm toast", () => {
  const r = (status: string, reason?: string) => ({ status, reason });
  it.each([
    [[r("APPLIED"), r("APPLIED"), r("APPLIED"), r("SKIPPED", "Receipt 4 changed")], "warning", "Applied 3 · skipped 1 · failed 0", "Receipt 4 changed"],
    [[r("FAILED", "gone"), r("FAILED")], "error", "Applied 0 · skipped 0 · failed 2", "gone"],
    [[r("APPLIED"), r("APPLIED")], "success", "Applied 2 · skipped 0 · failed 0", undefined],
    [[r("APPLIED"), r("FAILED")], "warning", "Applied 1 · skipped 0 · failed 1", undefined],
    [[], "warning", "Applied 0 · skipped 0 · failed 0", undefined],
  ])("%j", (results, kind, text, reason) => expect(summariseConfirm(results)).toEqual({ kind, text, ...(reason ? { reason } : {}) }));
});

it.each([
  ["20250304", "04/03/25"],
  ["2025-03-04T23:00:00.000Z", "04/03/25"],
  ["2025-02-30", "—"],
  ["", "—"],
  [null, "—"],
])("the match date %j shows as %j", (value, shown) => expect(showMatchDate(value)).toBe(shown));
