// @vitest-environment jsdom
// What a Tally post tells the payments page when it has no record to give: the flag alone goes
// into the listed payment, over whatever else the list holds of it by then.
import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const payment = (id: number, more: Record<string, unknown> = {}) => ({
  id,
  slNo: String(id),
  pvDate: "2025-03-05T00:00:00.000Z",
  amount: 100,
  status: "PENDING",
  pdcEntry: "",
  bankEntry: "",
  year: 2025,
  ...more,
});

vi.mock("@/lib/server-api", async (original) => ({
  ...(await original<typeof import("@/lib/server-api")>()),
  getBankPayments: vi.fn(async () => [payment(1), payment(2)]),
  getCurrentUser: vi.fn(async () => ({ id: 1, name: "Admin", role: "ADMIN" })),
  getRequiredFields: vi.fn(async () => ({})),
  getPageConfig: vi.fn(async () => null),
  getDocumentConfigs: vi.fn(async () => []),
  getTablePreferences: vi.fn(async () => null),
}));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() } }));
vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

import { useRecordPage } from "@/components/record-row";
import { PAYMENTS_PAGE_KIND } from "@/components/payments/bank-payments-page";

describe("the payments page's Tally row patch", () => {
  it.each([
    { case: "a flag set on a payment named by its number", id: 1 as string | number, changes: { pdcEntry: "Yes" }, first: { pdcEntry: "Yes" } },
    { case: "a flag cleared on a payment named by its id as text", id: "1", changes: { bankEntry: "" }, first: { bankEntry: "" } },
    { case: "a payment the list does not hold", id: 9, changes: { pdcEntry: "Yes" }, first: {} },
  ])("$case changes that flag alone", async ({ id, changes, first }) => {
    const page = renderHook(() => useRecordPage(PAYMENTS_PAGE_KIND, 2025));
    await waitFor(() => expect(page.result.current.records).toHaveLength(2));
    // The list has moved on since the post went out: another user's amount and status, and a
    // bank entry already set.
    act(() => page.result.current.onTallyRowUpdate({ id: 1, amount: 120, status: "CANCELLED", bankEntry: "Yes" }));
    const [before, second] = page.result.current.records;
    act(() => page.result.current.onTallyRowPatch(id, changes));
    const [after, secondAfter] = page.result.current.records;
    expect(after).toEqual({ ...before, ...first });
    expect(after).toMatchObject({ amount: 120, status: "CANCELLED", pvDate: "2025-03-05T00:00:00.000Z" });
    expect(secondAfter).toBe(second);
  });
});
