import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getUserShortcuts: vi.fn(),
  saveUserShortcuts: vi.fn(),
  logout: vi.fn(),
  getCurrentUser: vi.fn(),
}));
const log = vi.hoisted(() => ({ error: vi.fn(), info: vi.fn(), warn: vi.fn(), debug: vi.fn() }));
const toast = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn(), warning: vi.fn(), info: vi.fn() }));
// The write path's own helpers stay real: only the server commands are replaced.
vi.mock("@/lib/server-api", async (real) => ({ ...(await real<object>()), ...api }));
vi.mock("@/lib/logger", () => ({ AppLogger: log }));
vi.mock("sonner", () => ({ toast }));

import { NOT_ANSWERED_YET, WriteUnknownError } from "@/lib/api/write";
import { refusalFor, REFUSALS } from "@/components/nav/keyboard-shortcuts-dialog";
import {
  clearShortcuts,
  findConflict,
  getBindings,
  getShortcutState,
  loadShortcuts,
  resetAllBindings,
  resetBinding,
  setBinding,
  visibleActions,
} from "@/lib/shortcuts/store";

beforeEach(() => {
  vi.clearAllMocks();
  // The server's list: what was saved last is what is read.
  let kept: unknown[] = [];
  api.saveUserShortcuts.mockImplementation(async (list: unknown[]) => void (kept = list));
  api.getUserShortcuts.mockImplementation(async () => kept);
  clearShortcuts();
});

const overrides = () => Object.fromEntries(getShortcutState().overrides);

describe("loading", () => {
  it("keeps catalogue ids with a non-empty binding that differs from the default", async () => {
    api.getUserShortcuts.mockResolvedValue([
      { actionId: "year.open", binding: "Alt+KeyK" },
      { actionId: "nav.home", binding: "Alt+KeyH" },
      { actionId: "help.open", binding: "" },
      { actionId: "no.such", binding: "Alt+KeyX" },
      { actionId: "tabs.next", binding: "Ctrl+KeyJ" },
    ]);
    await loadShortcuts();
    expect(overrides()).toEqual({ "year.open": "Alt+KeyK", "tabs.next": "Ctrl+KeyJ" });
    expect(getShortcutState().loaded).toBe(true);
    expect(getBindings()["year.open"]).toBe("Alt+KeyK");
    expect(getBindings()["nav.home"]).toBe("Alt+KeyH");
  });

  it("returns the load under way instead of asking again", async () => {
    api.getUserShortcuts.mockResolvedValue([]);
    const a = loadShortcuts();
    const b = loadShortcuts();
    expect(a).toBe(b);
    await a;
    await loadShortcuts();
    expect(api.getUserShortcuts).toHaveBeenCalledTimes(1);
  });

  it("on failure logs, keeps the defaults, marks loaded and lets the next call try again", async () => {
    api.getUserShortcuts.mockRejectedValueOnce(new Error("down")).mockResolvedValueOnce([{ actionId: "nav.home", binding: "Alt+KeyJ" }]);
    await loadShortcuts();
    expect(log.error).toHaveBeenCalledWith("[Shortcuts] Failed to load user shortcuts:", expect.any(Error));
    expect(getShortcutState().loaded).toBe(true);
    expect(overrides()).toEqual({});
    await loadShortcuts();
    expect(overrides()).toEqual({ "nav.home": "Alt+KeyJ" });
  });

  it("a load still under way at sign-out does not hand the last user's bindings to the next", async () => {
    let answer!: (v: unknown) => void;
    api.getUserShortcuts.mockReturnValueOnce(new Promise((r) => (answer = r)));
    const pending = loadShortcuts();
    clearShortcuts();
    answer([{ actionId: "nav.home", binding: "Alt+KeyJ" }]);
    await pending;
    expect(overrides()).toEqual({});
    expect(getShortcutState().loaded).toBe(false);
  });
});

describe("changes", () => {
  it.each([
    ["a new combination becomes an override", "Alt+KeyK", { "year.open": "Alt+KeyK" }],
    ["the default removes the override", "Alt+KeyY", {}],
    ["an empty combination removes the override", "", {}],
  ])("%s and the whole set is saved", async (_name, combo, expected) => {
    await setBinding("year.open", "Alt+KeyQ");
    await setBinding("year.open", combo);
    expect(overrides()).toEqual(expected);
    expect(api.saveUserShortcuts).toHaveBeenLastCalledWith(
      Object.entries(expected).map(([actionId, binding]) => ({ actionId, binding })),
    );
  });

  it("resetBinding saves only when the action had an override", async () => {
    await resetBinding("nav.home");
    expect(api.saveUserShortcuts).not.toHaveBeenCalled();
    await setBinding("nav.home", "Alt+KeyJ");
    await setBinding("docs.open", "Alt+KeyO");
    await resetBinding("nav.home");
    expect(api.saveUserShortcuts).toHaveBeenLastCalledWith([{ actionId: "docs.open", binding: "Alt+KeyO" }]);
  });

  it("resetAllBindings sends an empty list", async () => {
    await setBinding("nav.home", "Alt+KeyJ");
    expect(await resetAllBindings()).toBe(true);
    expect(api.saveUserShortcuts).toHaveBeenLastCalledWith([]);
    expect(overrides()).toEqual({});
  });

  it("a failed save keeps the change in the window, logs and tells the user", async () => {
    api.saveUserShortcuts.mockRejectedValue(new Error("refused"));
    expect(await setBinding("nav.home", "Alt+KeyJ")).toBe(false);
    expect(getBindings()["nav.home"]).toBe("Alt+KeyJ");
    expect(log.error).toHaveBeenCalledWith("[Shortcuts] Failed to save shortcuts:", expect.any(Error));
    expect(toast.error).toHaveBeenCalledWith("Failed to save shortcut — it will revert on reload", { description: "refused" });
  });

  it("a save whose answer did not come is told as not answered yet, never as failed", async () => {
    api.saveUserShortcuts.mockRejectedValue(new WriteUnknownError("save_user_shortcuts", "my-shortcuts", new Error("dropped"), 0, new Promise(() => {})));
    expect(await setBinding("nav.home", "Alt+KeyJ")).toBe(false);
    expect(toast.error).not.toHaveBeenCalled();
    expect(toast.warning).toHaveBeenCalledWith(NOT_ANSWERED_YET, expect.anything());
    expect(log.error).not.toHaveBeenCalled();
  });

  it("clearShortcuts forgets the overrides without saving", async () => {
    await setBinding("nav.home", "Alt+KeyJ");
    api.saveUserShortcuts.mockClear();
    clearShortcuts();
    expect(getBindings()["nav.home"]).toBe("Alt+KeyH");
    expect(api.saveUserShortcuts).not.toHaveBeenCalled();
  });
});

// The user's other window saved its list after this window read it: the save reads it again first.
describe("a save over the list the user's other window saved", () => {
  const deferred = () => {
    let resolve!: (v: null) => void;
    return { promise: new Promise<null>((r) => (resolve = r)), resolve };
  };
  const HOME = "Go to Dashboard";

  beforeEach(async () => {
    api.getUserShortcuts.mockResolvedValue([]);
    await loadShortcuts();
  });

  it.each([
    ["another action: both are sent", [{ actionId: "nav.payments", binding: "Alt+KeyP" }], true, { "nav.home": "Alt+KeyK", "nav.payments": "Alt+KeyP" }],
    ["the same action, to the same keys: nothing to tell", [{ actionId: "nav.home", binding: "Alt+KeyK" }], true, { "nav.home": "Alt+KeyK" }],
    ["the same action: held and told, nothing sent", [{ actionId: "nav.home", binding: "Alt+KeyJ" }], false, { "nav.home": "Alt+KeyK" }],
    ["the same action, put back to its default: held and told", [], false, { "nav.home": "Alt+KeyK" }],
  ])("%s", async (_name, stored, sends, shown) => {
    if (stored.length === 0) {
      // The other window had bound it and then reset it.
      api.getUserShortcuts.mockResolvedValue([{ actionId: "nav.home", binding: "Alt+KeyJ" }]);
      clearShortcuts();
      await loadShortcuts();
    }
    api.getUserShortcuts.mockResolvedValue(stored);
    expect(await setBinding("nav.home", "Alt+KeyK")).toBe(sends);
    expect(overrides()).toEqual(shown);
    if (sends) {
      expect(api.saveUserShortcuts).toHaveBeenLastCalledWith(Object.entries(shown).map(([actionId, binding]) => ({ actionId, binding })));
      expect(toast.warning).not.toHaveBeenCalled();
      expect(getShortcutState().clashes).toEqual([]);
      return;
    }
    expect(api.saveUserShortcuts).not.toHaveBeenCalled();
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(toast.warning).toHaveBeenCalledWith(`Not saved: another window of yours changed ${HOME} meanwhile. Check the note and record the keys again.`);
    expect(getShortcutState().clashes).toEqual([{ actionId: "nav.home", theirs: stored.length ? "Alt+KeyJ" : "Alt+KeyH" }]);
    // Recorded again: this window's binding is sent over theirs, and the note goes.
    expect(await setBinding("nav.home", "Alt+KeyK")).toBe(true);
    expect(api.saveUserShortcuts).toHaveBeenLastCalledWith([{ actionId: "nav.home", binding: "Alt+KeyK" }]);
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(getShortcutState().clashes).toEqual([]);
  });

  it("this window's own save, read back before its answer came, is not another window's", async () => {
    const first = deferred();
    api.saveUserShortcuts.mockReturnValueOnce(first.promise);
    const one = setBinding("nav.home", "Alt+KeyJ");
    await vi.waitFor(() => expect(api.saveUserShortcuts).toHaveBeenCalledTimes(1));
    api.getUserShortcuts.mockResolvedValue([{ actionId: "nav.home", binding: "Alt+KeyJ" }]);
    const two = setBinding("nav.home", "Alt+KeyK");
    await vi.waitFor(() => expect(api.saveUserShortcuts).toHaveBeenCalledTimes(2));
    first.resolve(null);
    expect([await one, await two]).toEqual([true, true]);
    expect(api.saveUserShortcuts).toHaveBeenLastCalledWith([{ actionId: "nav.home", binding: "Alt+KeyK" }]);
    expect(toast.warning).not.toHaveBeenCalled();
  });
});

describe("findConflict", () => {
  it.each([
    ["another action's default", "Alt+KeyH", "year.open", "nav.home"],
    ["its own binding", "Alt+KeyY", "year.open", null],
    ["a free combination", "Alt+KeyK", "year.open", null],
    ["a bare key, even when bound", "Slash", "nav.home", null],
    ["an empty combination", "", "nav.home", null],
    ["an admin-only action's binding", "Alt+KeyM", "docs.open", "nav.masterData"],
  ])("%s", (_name, combo, own, other) => {
    expect(findConflict(combo, own)).toBe(other);
  });

  it("follows the overrides and answers the first action in catalogue order", async () => {
    await setBinding("docs.open", "Alt+KeyH");
    expect(findConflict("Alt+KeyH", "year.open")).toBe("nav.home");
    expect(findConflict("Alt+KeyH", "nav.home")).toBe("docs.open");
    expect(findConflict("Alt+KeyD", "year.open")).toBeNull();
  });
});

describe("recording refusals, in order", () => {
  it.each([
    ["bare key", "KeyQ", "help.open", REFUSALS.bare],
    ["bare default of search", "Slash", "search.focus", REFUSALS.bare],
    ["used by another action", "Alt+KeyH", "year.open", REFUSALS.inUse],
    ["Ctrl+Z", "Ctrl+KeyZ", "year.open", REFUSALS.reserved],
    ["Ctrl+Shift+Y", "Ctrl+Shift+KeyY", "year.open", REFUSALS.reserved],
    ["Meta+Z", "Meta+KeyZ", "year.open", REFUSALS.reserved],
    ["Alt+Z is free", "Alt+KeyZ", "year.open", null],
    ["its own default", "Alt+KeyY", "year.open", null],
    ["Shift with a letter", "Shift+KeyQ", "docs.open", null],
  ])("%s", (_name, combo, own, refusal) => {
    expect(refusalFor(combo, own)).toBe(refusal);
  });
});

describe("visibleActions", () => {
  it.each([
    [true, 17],
    [false, 12],
  ])("administrator %s sees %i actions", (admin, count) => {
    const ids = visibleActions(admin).map((a) => a.id);
    expect(ids).toHaveLength(count);
    expect(ids.includes("nav.users")).toBe(admin);
    expect(ids[0]).toBe("nav.home");
    expect(ids.at(-1)).toBe("tabs.prev");
  });
});
