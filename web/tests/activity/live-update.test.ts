import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createLiveUpdater, LIVE_UPDATE_DELAY_MS } from "@/lib/activity/live-update";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("live updates of the activity feed", () => {
  it("twenty changes within half a second give one load 800 ms after the last", () => {
    const load = vi.fn();
    const live = createLiveUpdater({ clientId: "me", filter: null, load });
    for (let i = 0; i < 20; i++) {
      live.take({ type: "BankPayment", action: "update", client_id: "other" });
      vi.advanceTimersByTime(25);
    }
    // The last event came at 475 ms (the loop's final step moved the clock 25 ms past it).
    vi.advanceTimersByTime(LIVE_UPDATE_DELAY_MS - 25 - 1);
    expect(load).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(load).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(5000);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["this window's own echo", null, { type: "BankPayment", client_id: "me" }, 0],
    ["a change from another window", null, { type: "BankPayment", client_id: "other" }, 1],
    ["a change a page dispatched itself (no client id)", null, { type: "BankReceipt" }, 1],
    ["another kind than the filter's", "BANK_RECEIPT", { type: "BankPayment" }, 0],
    ["the filter's kind by its entity name", "BANK_RECEIPT", { type: "BankReceipt" }, 1],
    ["a detail that is not an object, with no filter", null, "junk", 1],
    ["a detail that is not an object, with a filter", "BANK_PAYMENT", null, 0],
  ])("%s", (_name, filter, detail, loads) => {
    const load = vi.fn();
    createLiveUpdater({ clientId: "me", filter, load }).take(detail);
    vi.advanceTimersByTime(LIVE_UPDATE_DELAY_MS);
    expect(load).toHaveBeenCalledTimes(loads);
  });

  it("a stopped updater never loads", () => {
    const load = vi.fn();
    const live = createLiveUpdater({ clientId: "me", filter: null, load });
    live.take({ type: "BankPayment" });
    live.stop();
    vi.advanceTimersByTime(LIVE_UPDATE_DELAY_MS * 2);
    expect(load).not.toHaveBeenCalled();
  });
});
