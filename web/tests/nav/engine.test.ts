import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getUserShortcuts: vi.fn(),
  saveUserShortcuts: vi.fn(),
  logout: vi.fn(),
  getCurrentUser: vi.fn(),
}));
const log = vi.hoisted(() => ({ error: vi.fn(), info: vi.fn(), warn: vi.fn(), debug: vi.fn() }));
vi.mock("@/lib/server-api", () => api);
vi.mock("@/lib/logger", () => ({ AppLogger: log }));
vi.mock("sonner", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));

import { EVENTS } from "@/lib/constants";
import { handleKeydown, switchTabs } from "@/lib/shortcuts/engine";
import { clearShortcuts, getBindings, setBinding } from "@/lib/shortcuts/store";

let pushed: string[];
let fired: string[];
let role: string | null;
const ctx = { role: () => role, push: (href: string) => pushed.push(href) };

window.addEventListener(EVENTS.VELK_SHORTCUT, (e) => fired.push((e as CustomEvent).detail.action));

beforeEach(() => {
  vi.clearAllMocks();
  // The server's list is what was saved last: each save reads it first.
  let stored: unknown = [];
  api.saveUserShortcuts.mockImplementation(async (list: unknown) => void (stored = list));
  api.getUserShortcuts.mockImplementation(async () => stored);
  clearShortcuts();
  pushed = [];
  fired = [];
  role = "ADMIN";
  document.body.innerHTML = `
    <input id="text" type="text"><input id="box" type="checkbox"><textarea id="area"></textarea>
    <div id="editable" contenteditable="true"></div><button id="button">b</button>`;
});

type Mods = { ctrlKey?: boolean; altKey?: boolean; shiftKey?: boolean; metaKey?: boolean };

// Dispatches a key press on an element and lets the engine see it as the window would.
function press(targetId: string, code: string, mods: Mods = {}): KeyboardEvent {
  const el = document.getElementById(targetId)!;
  // jsdom does not derive isContentEditable from the attribute.
  if (targetId === "editable") Object.defineProperty(el, "isContentEditable", { value: true });
  const event = new KeyboardEvent("keydown", { code, bubbles: true, cancelable: true, ...mods });
  el.addEventListener("keydown", (e) => handleKeydown(e, ctx), { once: true });
  el.dispatchEvent(event);
  return event;
}

describe("key presses", () => {
  it.each([
    ["Alt+H outside a text field goes to the dashboard", "button", "KeyH", { altKey: true }, ["/dashboard"], [], true],
    ["Alt+2 on the page goes to payments", "button", "Digit2", { altKey: true }, ["/bank-payments"], [], true],
    ["Alt+H in a text input does nothing special", "text", "KeyH", { altKey: true }, [], [], false],
    ["Alt+H in a text area does nothing special", "area", "KeyH", { altKey: true }, [], [], false],
    ["Alt+H in an editable element does nothing special", "editable", "KeyH", { altKey: true }, [], [], false],
    ["Alt+H on a check box is a shortcut", "box", "KeyH", { altKey: true }, ["/dashboard"], [], true],
    ["slash in a text field types", "text", "Slash", {}, [], [], false],
    ["slash outside one focuses the search", "button", "Slash", {}, [], ["search.focus"], true],
    ["Alt+D is the page's documents action", "button", "KeyD", { altKey: true }, [], ["docs.open"], true],
    ["Alt+Y opens the year list, by event", "button", "KeyY", { altKey: true }, [], ["year.open"], true],
    ["Alt+/ asks for the shortcuts list", "button", "Slash", { altKey: true }, [], ["help.open"], true],
    ["an unbound combination is left alone", "button", "KeyK", { altKey: true }, [], [], false],
    ["Shift+H is not Alt+H", "button", "KeyH", { shiftKey: true }, [], [], false],
    ["an administrator reaches master data", "button", "KeyM", { altKey: true }, ["/admin/master-data"], [], true],
  ])("%s", (_name, target, code, mods, expectPushed, expectFired, prevented) => {
    const event = press(target, code, mods);
    expect(pushed).toEqual(expectPushed);
    expect(fired).toEqual(expectFired);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it.each([["USER"], [null]])("role %s gets nothing from Alt+M, the key keeps its effect", (r) => {
    role = r;
    const event = press("button", "KeyM", { altKey: true });
    expect(pushed).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
  });

  it("Ctrl and Meta combinations are shortcuts inside text fields too", async () => {
    await setBinding("nav.payments", "Ctrl+KeyP");
    await setBinding("nav.receipts", "Meta+KeyE");
    press("text", "KeyP", { ctrlKey: true });
    press("area", "KeyE", { metaKey: true });
    expect(pushed).toEqual(["/bank-payments", "/bank-receipts"]);
  });

  it("two actions on one combination: the first in the catalogue runs", async () => {
    await setBinding("docs.open", "Alt+KeyY");
    expect(getBindings()["year.open"]).toBe("Alt+KeyY");
    press("button", "KeyY", { altKey: true });
    expect(fired).toEqual(["year.open"]);
  });

  it("a replaced binding no longer answers its old combination", async () => {
    await setBinding("nav.home", "Alt+KeyJ");
    press("button", "KeyH", { altKey: true });
    press("button", "KeyJ", { altKey: true });
    expect(pushed).toEqual(["/dashboard"]);
  });

  it("log-out by shortcut clears the bindings and goes to the login page", async () => {
    api.logout.mockResolvedValue(undefined);
    await setBinding("nav.home", "Alt+KeyJ");
    press("button", "KeyL", { altKey: true });
    await vi.waitFor(() => expect(pushed).toEqual(["/login"]));
    expect(getBindings()["nav.home"]).toBe("Alt+KeyH");
  });

  it("a failed log-out is logged and the user stays", async () => {
    api.logout.mockRejectedValue(new Error("gone"));
    await setBinding("nav.home", "Alt+KeyJ");
    press("button", "KeyL", { altKey: true });
    await vi.waitFor(() => expect(log.error).toHaveBeenCalledWith("[Shortcuts] Logout failed:", expect.any(Error)));
    expect(pushed).toEqual([]);
    expect(getBindings()["nav.home"]).toBe("Alt+KeyJ");
  });
});

describe("tab switching", () => {
  const tabs = (selected: number | null, n = 3, attr = "aria-selected") =>
    `<div role="tablist">${Array.from({ length: n }, (_, i) =>
      `<button role="tab" data-i="${i}" ${i === selected ? (attr === "aria-selected" ? 'aria-selected="true"' : 'data-state="active"') : ""}></button>`,
    ).join("")}</div>`;

  function clicked(): string[] {
    const seen: string[] = [];
    document.querySelectorAll<HTMLElement>('[role="tab"]').forEach((t) =>
      t.addEventListener("click", () => seen.push(`${t.closest('[role="dialog"]') ? "dialog" : "page"}:${t.dataset.i}`)),
    );
    return seen;
  }

  it.each([
    ["next from the first", tabs(0), 1, ["page:1"]],
    ["next wraps from the last", tabs(2), 1, ["page:0"]],
    ["previous wraps from the first", tabs(0), -1, ["page:2"]],
    ["active state counts as selected", tabs(1, 3, "data-state"), 1, ["page:2"]],
    ["no selected tab counts the first", tabs(null), -1, ["page:2"]],
    ["a tab list without tabs", '<div role="tablist"></div>', 1, []],
  ])("%s", (_name, inner, step, expected) => {
    document.body.innerHTML = `<div data-slot="main-area">${inner}</div>`;
    const seen = clicked();
    switchTabs(step);
    expect(seen).toEqual(expected);
  });

  it("prefers the tabs of an open dialog to the page's", () => {
    document.body.innerHTML = `<div data-slot="main-area">${tabs(0)}</div><div role="dialog">${tabs(0)}</div>`;
    const seen = clicked();
    switchTabs(1);
    expect(seen).toEqual(["dialog:1"]);
  });

  it("ignores tab lists outside the main area", () => {
    document.body.innerHTML = `<header>${tabs(0)}</header><div data-slot="main-area"></div>`;
    const seen = clicked();
    switchTabs(1);
    expect(seen).toEqual([]);
  });

  it("Ctrl+Tab switches tabs even from a text field", () => {
    document.body.innerHTML = `<input id="text"><div data-slot="main-area">${tabs(0)}</div>`;
    const seen = clicked();
    press("text", "Tab", { ctrlKey: true });
    press("text", "Tab", { ctrlKey: true, shiftKey: true });
    expect(seen).toEqual(["page:1", "page:2"]);
  });
});
