// @vitest-environment jsdom
// The feed's state and the global keys against a server double: a live answer for a year no
// longer shown is dropped, the user's rights decide what the feed offers to undo, and Ctrl+Z
// names the user once known, or asks the server with no user.
import { act, cleanup, render, renderHook, waitFor } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getRecentActivities: vi.fn(),
  getCurrentUser: vi.fn(),
  undoLastAction: vi.fn(),
  redoLastAction: vi.fn(),
  getUndoableActions: vi.fn(),
  getAuditLogs: vi.fn(),
}));
const logged = vi.hoisted(() => vi.fn());

vi.mock("@/lib/server-api", async (original) => ({ ...(await original<typeof import("@/lib/server-api")>()), ...api }));
vi.mock("@/lib/logger", () => ({ AppLogger: { error: logged, warn: vi.fn(), info: vi.fn(), debug: vi.fn() } }));
vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

import { GlobalUndoRedo } from "@/components/activity/global-undo-redo";
import { useActivityFeed } from "@/components/activity/use-activity-feed";
import { mayUndoChangesOf } from "@/lib/activity/labels";
import { EVENTS } from "@/lib/constants";

const entry = (id: number, year: number) => ({ id, entityType: "BANK_PAYMENT", entityId: id, action: "UPDATE", createdAt: `${year}-03-0${id}T10:00:00.000Z`, changedBy: "Admin" });

function later<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

afterEach(cleanup);
beforeEach(() => {
  vi.clearAllMocks();
  api.getCurrentUser.mockResolvedValue({ id: 1, name: "Admin", role: "ADMIN" });
  // The user's last action, still the latest change of its record: Ctrl+Z checks it before sending.
  const last = { id: 5, entityType: "BANK_PAYMENT", entityId: 9, action: "UPDATE", batchId: null, isUndone: false, createdAt: "2025-03-01T10:00:00.000Z" };
  api.getUndoableActions.mockResolvedValue({ undoable: [last], redoable: [] });
  api.getAuditLogs.mockResolvedValue([last]);
});

describe("the activity feed", () => {
  it("drops a live answer asked for a year the feed no longer shows", async () => {
    const live = later<unknown>();
    api.getRecentActivities
      .mockResolvedValueOnce({ logs: [entry(1, 2025)], total: 1 })
      .mockReturnValueOnce(live.promise)
      .mockResolvedValueOnce({ logs: [], total: 0 });
    const feed = renderHook(({ year }) => useActivityFeed(year, false), { initialProps: { year: 2025 } });
    await waitFor(() => expect(feed.result.current.entries.map((e) => e.id)).toEqual([1]));

    act(() => void window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: "BankPayment", action: "update" } })));
    await waitFor(() => expect(api.getRecentActivities).toHaveBeenCalledTimes(2), { timeout: 3000 });
    feed.rerender({ year: 2026 });
    await waitFor(() => expect(api.getRecentActivities).toHaveBeenCalledTimes(3));
    expect(api.getRecentActivities.mock.calls[2][0]).toMatchObject({ year: 2026, offset: 0 });
    await waitFor(() => expect(feed.result.current.loading).toBe(false));

    await act(async () => live.resolve({ logs: [entry(2, 2025), entry(1, 2025)], total: 2 }));
    expect(feed.result.current.entries).toEqual([]);
    expect(feed.result.current.total).toBe(0);
  });
});

describe("who may undo a change", () => {
  const admin = { name: "Admin", role: "ADMIN" };
  const clerk = { name: "Clerk", role: "USER" };
  it.each([
    ["an administrator, another user's change", admin, ["Clerk"], true],
    ["an administrator, a change of no known user", admin, [null], true],
    ["a user, their own change", clerk, ["Clerk"], true],
    ["a user, another user's change", clerk, ["Admin"], false],
    ["a user, a change of no known user", clerk, [null], false],
    ["a user, a batch of their own changes", clerk, ["Clerk", "Clerk"], true],
    ["a user, a batch with another user's change", clerk, ["Clerk", "Admin"], false],
    ["nobody known yet", null, ["Clerk"], false],
    // Where an entry carries the user's id, the id decides: a renamed user keeps their changes.
    ["a renamed user, their own change by id", { id: 7, name: "Clerk Two", role: "USER" }, [{ changedBy: "Clerk", userId: "7" }], true],
    ["a user, another user's change of the same name by id", { id: 7, name: "Clerk", role: "USER" }, [{ changedBy: "Clerk", userId: 8 }], false],
    ["a user whose id is not known, by name", clerk, [{ changedBy: "Clerk", userId: 7 }], true],
    ["a user, an entry without an id, by name", { id: 7, name: "Clerk", role: "USER" }, [{ changedBy: "Clerk", userId: null }], true],
  ] as const)("%s", (_name, user, changedBy, may) => {
    expect(mayUndoChangesOf(user, changedBy)).toBe(may);
  });
});

describe("the global undo keys", () => {
  it("without a known user, Ctrl+Z asks the server to undo with no user", async () => {
    api.getCurrentUser.mockRejectedValue(new Error("offline"));
    api.undoLastAction.mockResolvedValue({ entityType: "BANK_PAYMENT", action: "UPDATE", batched: false, undone: 1 });
    render(createElement(GlobalUndoRedo));
    await waitFor(() => expect(logged).toHaveBeenCalledWith("[GlobalUndoRedo] Failed to get current user:", expect.any(Error)));
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true })));
    await waitFor(() => expect(api.undoLastAction).toHaveBeenCalledWith(null));
    expect(api.getCurrentUser).toHaveBeenCalledTimes(1);
  });

  it("a press made while the user is still being read waits for the answer and names the user", async () => {
    const user = later<unknown>();
    api.getCurrentUser.mockReturnValue(user.promise);
    api.undoLastAction.mockResolvedValue({ entityType: "BANK_PAYMENT", action: "UPDATE", batched: false, undone: 1 });
    render(createElement(GlobalUndoRedo));
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true })));
    await new Promise((r) => setTimeout(r, 50));
    expect(api.undoLastAction).not.toHaveBeenCalled();
    await act(async () => user.resolve({ id: 1, name: "Admin", role: "ADMIN" }));
    await waitFor(() => expect(api.undoLastAction).toHaveBeenCalledWith(1));
    expect(api.undoLastAction).toHaveBeenCalledTimes(1);
  });
});
