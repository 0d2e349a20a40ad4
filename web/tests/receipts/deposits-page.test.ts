// @vitest-environment jsdom
// The deposits page's list against a server double: a refused load or cell update is logged in
// the page's own words, and a single delete leaves the list only once the server has deleted it.
import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getBankDailyDeposits: vi.fn(),
  updateBankDailyDeposit: vi.fn(),
  deleteBankDailyDeposit: vi.fn(),
}));
const logged = vi.hoisted(() => vi.fn());

vi.mock("@/lib/server-api", async (original) => ({
  ...(await original<typeof import("@/lib/server-api")>()),
  ...api,
  getCurrentUser: vi.fn(async () => ({ id: 1, name: "Admin", role: "ADMIN" })),
  getRequiredFields: vi.fn(async () => ({})),
  getPageConfig: vi.fn(async () => null),
  getDocumentConfigs: vi.fn(async () => []),
  getTablePreferences: vi.fn(async () => null),
}));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: logged, warn: vi.fn(), info: vi.fn(), debug: vi.fn() } }));
vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

import { useRecordPage } from "@/components/record-row";
import { DEPOSITS_PAGE_KIND } from "@/components/deposits/bank-daily-deposits-page";

const deposit = (id: string, amount = 100) => ({ id, amount, date: "2025-03-05T00:00:00.000Z", salesCashDate: "2025-03-04", year: 2025 });
const refused = new Error("Permission denied");

async function loaded() {
  const page = renderHook(() => useRecordPage(DEPOSITS_PAGE_KIND, 2025));
  await waitFor(() => expect(page.result.current.loading).toBe(false));
  return page;
}
const ids = (page: Awaited<ReturnType<typeof loaded>>) => page.result.current.records.map((r) => r.id);

beforeEach(() => {
  vi.clearAllMocks();
  api.getBankDailyDeposits.mockResolvedValue([deposit("a"), deposit("b")]);
});

describe("the deposits page's list", () => {
  it("logs a refused load as the deposits' load and shows the list after a retry", async () => {
    api.getBankDailyDeposits.mockRejectedValueOnce(refused);
    const page = await loaded();
    expect(logged).toHaveBeenCalledWith("Failed to load bank daily deposits:", refused);
    expect(page.result.current).toMatchObject({ loadedYear: null, loadError: "Permission denied" });
    act(() => page.result.current.retry());
    await waitFor(() => expect(ids(page)).toEqual(["a", "b"]));
    expect(page.result.current.loadError).toBeNull();
  });

  it("logs a refused cell update as the deposit's and puts the record back", async () => {
    api.updateBankDailyDeposit.mockRejectedValueOnce(refused);
    const page = await loaded();
    await act(() => expect(page.result.current.onUpdate("a", { amount: 5 })).rejects.toBe(refused));
    expect(logged).toHaveBeenCalledWith("Failed to update deposit:", refused);
    expect(page.result.current.records[0].amount).toBe(100);
  });

  it.each([
    ["deleted", () => Promise.resolve({}), ["b"], null],
    ["refused", () => Promise.reject(refused), ["a", "b"], "Error deleting bank daily deposit:"],
  ])("keeps a record listed while its delete is under way, then follows the answer: %s", async (_name, answer, after, log) => {
    let settle!: () => void;
    api.deleteBankDailyDeposit.mockImplementationOnce(() => new Promise<void>((resolve) => (settle = resolve)).then(answer));
    const page = await loaded();
    let done!: Promise<unknown>;
    act(() => {
      done = page.result.current.deleteRecord(page.result.current.records[0]).catch(() => "failed");
    });
    expect(api.deleteBankDailyDeposit).toHaveBeenCalledWith("a");
    expect(ids(page)).toEqual(["a", "b"]);
    await act(async () => {
      settle();
      await done;
    });
    expect(ids(page)).toEqual(after);
    if (log) expect(logged).toHaveBeenCalledWith(log, refused);
  });
});
