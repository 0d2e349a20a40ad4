// The page's opening requests sent as its link is followed: asked once, in the page's order, for
// the stored year, and taken once by the page when it mounts soon enough for that year.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({
  calls: [] as string[],
  api: {} as Record<string, (...a: unknown[]) => Promise<unknown>>,
}));
vi.mock("@/lib/server-api", () => {
  const asked = (name: string) => (...args: unknown[]) => (h.calls.push(`${name}(${args.join(",")})`), h.api[name]?.(...args) ?? Promise.resolve(name));
  return {
    getTablePreferences: asked("getTablePreferences"),
    getBankStatements: asked("getBankStatements"),
    getStatementImports: asked("getStatementImports"),
    previewReconciliation: asked("previewReconciliation"),
  };
});

import { askReconciliationEarly, takeEarlyData, takeEarlyPrefs } from "@/components/reconciliation/early-answers";
import { STORAGE_KEYS } from "@/lib/constants";

let now = 1000;
beforeEach(() => {
  h.calls.length = 0;
  h.api = {};
  vi.spyOn(performance, "now").mockImplementation(() => now);
  window.localStorage.setItem(STORAGE_KEYS.SELECTED_YEAR, "2025");
  window.history.replaceState(null, "", "/dashboard");
});
afterEach(() => {
  vi.restoreAllMocks();
  // Whatever a case left waiting goes stale.
  now += 10_000;
  takeEarlyPrefs();
  takeEarlyData(2025);
});

describe("the reconciliation page's early requests", () => {
  it("are the page's four, in its order, for the stored year, each taken once", async () => {
    askReconciliationEarly();
    expect(h.calls).toEqual(["getTablePreferences(bank-reconciliation)", "getBankStatements(2025)", "getStatementImports()", "previewReconciliation()"]);
    now += 300;
    expect(await takeEarlyPrefs()).toBe("getTablePreferences");
    const data = takeEarlyData(2025);
    expect(await Promise.all([data?.lines, data?.imports, data?.preview])).toEqual(["getBankStatements", "getStatementImports", "previewReconciliation"]);
    expect(takeEarlyPrefs()).toBeUndefined();
    expect(takeEarlyData(2025)).toBeUndefined();
  });

  it.each([
    { name: "taken for another year: the lines are asked again, the preferences still serve", after: 100, year: 2024, prefs: true, data: false },
    { name: "taken more than two seconds later: both are asked again", after: 2001, year: 2025, prefs: false, data: false },
    { name: "taken just within two seconds: both serve", after: 2000, year: 2025, prefs: true, data: true },
  ])("$name", ({ after, year, prefs, data }) => {
    askReconciliationEarly();
    now += after;
    expect(takeEarlyPrefs() !== undefined).toBe(prefs);
    expect(takeEarlyData(year) !== undefined).toBe(data);
  });

  it("are not sent when the link is followed on the page itself", () => {
    window.history.replaceState(null, "", "/bank-reconciliation");
    askReconciliationEarly();
    expect(h.calls).toEqual([]);
    expect(takeEarlyPrefs()).toBeUndefined();
  });

  it("hand a failure to the page that takes them, and leave none unheard when nobody does", async () => {
    const unheard = vi.fn();
    process.on("unhandledRejection", unheard);
    try {
      h.api.getBankStatements = () => Promise.reject(new Error("refused"));
      askReconciliationEarly();
      await expect(takeEarlyData(2025)?.lines).rejects.toThrow("refused");
      askReconciliationEarly();
      now += 5000;
      // Node reports a rejection nobody handled as the task it came in ends; the next task is
      // the barrier.
      await new Promise((r) => setImmediate(r));
      expect(unheard).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unheard);
    }
  });
});
