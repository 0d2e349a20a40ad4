import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createInboxStore, msUntilMidnightRefresh } from "@/lib/inbox/store";
import type { ActionItem } from "@/lib/server-api";

const item = (id: number): ActionItem => ({ id, kind: "REMINDER_TRIGGERED", title: `t${id}`, body: "b", payload: "", createdAt: "2026-03-14T08:00:00Z" });

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => ((resolve = a), (reject = b)));
  return { promise, resolve, reject };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the midnight refresh", () => {
  it.each([
    // started at (local), first refresh after, second refresh a day after that
    ["two seconds before midnight", [2026, 2, 14, 23, 59, 58], 7_000],
    ["three seconds after midnight", [2026, 2, 14, 0, 0, 3], 86_400_000 + 2_000],
    ["at 00:00:05 itself", [2026, 2, 14, 0, 0, 5], 86_400_000],
  ] as const)("started %s", async (_name, at, first) => {
    const [y, mo, d, h, mi, s] = at;
    vi.setSystemTime(new Date(y, mo, d, h, mi, s));
    const get = vi.fn(async () => [item(1)]);
    const store = createInboxStore({ getActionItems: get, clearActionItems: vi.fn() });
    store.startMidnightRefresh();
    store.startMidnightRefresh(); // a second start while the timer runs does nothing
    await vi.advanceTimersByTimeAsync(first - 1);
    expect(get).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(get).toHaveBeenCalledTimes(1);
    const fired = new Date();
    expect([fired.getHours(), fired.getMinutes(), fired.getSeconds()]).toEqual([0, 0, 5]);
    // And again at the next local midnight, whatever the zone's offset.
    await vi.advanceTimersByTimeAsync(msUntilMidnightRefresh(new Date()));
    expect(get).toHaveBeenCalledTimes(2);
    expect(new Date().getHours()).toBe(0);
  });

  it("is never sooner than a second", () => {
    expect(msUntilMidnightRefresh(new Date(2026, 2, 14, 0, 0, 4, 500))).toBe(86_400_000 + 500);
    expect(msUntilMidnightRefresh(new Date(2026, 2, 14, 23, 59, 59, 999))).toBe(5_001);
  });
});

describe("refresh and dismissal", () => {
  it("overlapping refreshes fold into the one under way plus one more", async () => {
    const answers = [deferred<ActionItem[]>(), deferred<ActionItem[]>()];
    let n = 0;
    const get = vi.fn(() => answers[n++].promise);
    const store = createInboxStore({ getActionItems: get, clearActionItems: vi.fn() });
    const first = store.refresh();
    store.refresh();
    store.refresh();
    expect(store.state.loading).toBe(true);
    answers[0].resolve([item(1)]);
    await vi.advanceTimersByTimeAsync(0);
    expect(get).toHaveBeenCalledTimes(2);
    answers[1].resolve([item(1), item(2)]);
    await first;
    expect(get).toHaveBeenCalledTimes(2);
    expect(store.state.items.map((i) => i.id)).toEqual([1, 2]);
    expect(store.state.loading).toBe(false);
  });

  it("a failed refresh keeps the list", async () => {
    const get = vi.fn().mockResolvedValueOnce([item(1)]).mockRejectedValueOnce(new Error("down"));
    const store = createInboxStore({ getActionItems: get, clearActionItems: vi.fn() });
    await store.refresh();
    await store.refresh();
    expect(store.state.items.map((i) => i.id)).toEqual([1]);
  });

  it("dismiss removes at once; a refused dismiss brings the server's list back", async () => {
    const get = vi.fn(async () => [item(1), item(2)]);
    const clear = deferred<unknown>();
    const store = createInboxStore({ getActionItems: get, clearActionItems: vi.fn(() => clear.promise) });
    await store.refresh();
    const done = store.dismiss(1);
    expect(store.state.items.map((i) => i.id)).toEqual([2]);
    clear.reject(new Error("refused"));
    await done;
    await vi.advanceTimersByTimeAsync(0);
    expect(store.state.items.map((i) => i.id)).toEqual([1, 2]);
  });

  it("clear all sends every id and empties the list before the answer", async () => {
    const clear = vi.fn(async () => null);
    const store = createInboxStore({ getActionItems: async () => [item(1), item(2)], clearActionItems: clear });
    await store.refresh();
    const done = store.dismissAll();
    expect(store.state.items).toEqual([]);
    await done;
    expect(clear).toHaveBeenCalledWith([1, 2]);
  });
});
