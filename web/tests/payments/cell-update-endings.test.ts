// @vitest-environment jsdom
// A record page's cell change under each way its write can end without an answer saying done:
// refused or not sent (held behind the same write), it is put back; unanswered, it stays shown
// with the one "not answered yet" toast, never a failure, until the write is settled.
import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({ updateBankPayment: vi.fn() }));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
const logged = vi.hoisted(() => ({ error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() }));

vi.mock("@/lib/server-api", async (original) => ({
  ...(await original<typeof import("@/lib/server-api")>()),
  ...api,
  getBankPayments: vi.fn(async () => [{ id: 1, slNo: "1", pvDate: "2025-03-05T00:00:00.000Z", amount: 100, status: "PENDING", year: 2025, isVerified: false }]),
  getCurrentUser: vi.fn(async () => ({ id: 1, name: "Admin", role: "ADMIN" })),
  getRequiredFields: vi.fn(async () => ({})),
  getPageConfig: vi.fn(async () => null),
  getDocumentConfigs: vi.fn(async () => []),
  getTablePreferences: vi.fn(async () => null),
}));
vi.mock("@/lib/logger", () => ({ AppLogger: logged }));
vi.mock("sonner", () => ({ toast: toasts }));

import { PAYMENTS_PAGE_KIND } from "@/components/payments/bank-payments-page";
import { useRecordPage } from "@/components/record-row";
import { WriteBusyError, WriteRefusedError, WriteUnknownError } from "@/lib/server-api";

const unanswered = () => new WriteUnknownError("update_bank_payment", "update_bank_payment:1", new Error("dropped"), 0, new Promise(() => {}));

describe("a record page's cell change that was not answered done", () => {
  it.each([
    { ending: "refused", error: () => new WriteRefusedError("Record is locked"), shown: false, toast: "error", logged: "error" },
    { ending: "not sent, the same write still out", error: () => new WriteBusyError("update_bank_payment:1", true, "update_bank_payment"), shown: false, toast: "info", logged: "warn" },
    { ending: "unanswered", error: unanswered, shown: true, toast: "warning", logged: "warn" },
  ] as const)("$ending", async ({ error, shown, toast, logged: level }) => {
    vi.clearAllMocks();
    api.updateBankPayment.mockRejectedValue(error());
    const page = renderHook(() => useRecordPage(PAYMENTS_PAGE_KIND, 2025));
    await waitFor(() => expect(page.result.current.records).toHaveLength(1));
    await act(async () => void (await page.result.current.onUpdate("1", { isVerified: true }).catch(() => {})));
    expect(page.result.current.records[0].isVerified).toBe(shown);
    expect(toasts[toast]).toHaveBeenCalledTimes(1);
    for (const other of ["error", "warning", "info"] as const) if (other !== toast) expect(toasts[other]).not.toHaveBeenCalled();
    expect(logged[level]).toHaveBeenCalled();
    if (level !== "error") expect(logged.error).not.toHaveBeenCalled();
  });
});
