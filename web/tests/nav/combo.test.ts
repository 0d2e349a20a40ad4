import { describe, expect, it } from "vitest";

import { SHORTCUT_ACTIONS } from "@/lib/shortcuts/catalog";
import { comboFromEvent, formatCombo, isReservedUndoRedo, parseCombo } from "@/lib/shortcuts/combo";

const key = (code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("formatCombo", () => {
  it.each([
    ["", ""],
    ["Alt+KeyH", "Alt + H"],
    ["Ctrl+Shift+Tab", "Ctrl + Shift + Tab"],
    ["Slash", "/"],
    ["Alt+Slash", "Alt + /"],
    ["Alt+Comma", "Alt + ,"],
    ["Alt+Digit1", "Alt + 1"],
    ["Ctrl+Alt+Shift+Meta+KeyQ", "Ctrl + Alt + Shift + Meta + Q"],
    ["Ctrl+Numpad5", "Ctrl + Num5"],
    ["Alt+NumpadAdd", "Alt + NumAdd"],
    ["Shift+F5", "Shift + F5"],
    ["Alt+Backquote", "Alt + `"],
    ["Alt+Backslash", "Alt + \\"],
    ["Ctrl+Escape", "Ctrl + Esc"],
    ["Ctrl+Delete", "Ctrl + Del"],
    ["Alt+ArrowUp", "Alt + ↑"],
    ["Alt+ArrowLeft", "Alt + ←"],
    ["Alt+Quote", "Alt + '"],
    ["Alt+BracketRight", "Alt + ]"],
    ["Alt+IntlBackslash", "Alt + IntlBackslash"],
    ["Bogus+Alt+KeyX", "Alt + X"],
  ])("%j shows as %j", (text, shown) => {
    expect(formatCombo(text)).toBe(shown);
  });
});

describe("parseCombo", () => {
  it.each([
    ["Alt+KeyH", ["Alt"], "KeyH"],
    ["Slash", [], "Slash"],
    ["Ctrl+Shift+Tab", ["Ctrl", "Shift"], "Tab"],
    ["Hyper+Alt+KeyD", ["Alt"], "KeyD"],
    ["alt+KeyD", [], "KeyD"],
    ["", [], ""],
  ])("%j has modifiers %j and code %j", (text, modifiers, code) => {
    expect(parseCombo(text)).toEqual({ modifiers, code });
  });
});

describe("comboFromEvent", () => {
  it.each([
    ["Alt+H", key("KeyH", { altKey: true }), "Alt+KeyH"],
    ["modifiers in fixed order", key("KeyQ", { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), "Ctrl+Alt+Shift+Meta+KeyQ"],
    ["bare slash", key("Slash"), "Slash"],
    ["Ctrl+Shift+Tab", key("Tab", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+Tab"],
    ["no code", key("", { altKey: true }), null],
    ["Alt alone", key("AltLeft", { altKey: true }), null],
    ["right Ctrl alone", key("ControlRight", { ctrlKey: true }), null],
    ["Shift alone", key("ShiftLeft", { shiftKey: true }), null],
    ["Meta alone", key("MetaRight", { metaKey: true }), null],
    ["Caps Lock", key("CapsLock"), null],
  ])("%s", (_name, event, combo) => {
    expect(comboFromEvent(event)).toBe(combo);
  });

  it("every default binding reads back through the grammar", () => {
    for (const a of SHORTCUT_ACTIONS) {
      const { modifiers, code } = parseCombo(a.defaultBinding);
      const event = key(code, {
        ctrlKey: modifiers.includes("Ctrl"),
        altKey: modifiers.includes("Alt"),
        shiftKey: modifiers.includes("Shift"),
        metaKey: modifiers.includes("Meta"),
      });
      expect(comboFromEvent(event)).toBe(a.defaultBinding);
    }
  });
});

describe("isReservedUndoRedo", () => {
  it.each([
    [["Ctrl"], "KeyZ", true],
    [["Ctrl", "Shift"], "KeyY", true],
    [["Meta"], "KeyZ", true],
    [["Alt", "Meta"], "KeyY", true],
    [["Alt"], "KeyZ", false],
    [["Shift"], "KeyY", false],
    [["Ctrl"], "KeyX", false],
    [[], "KeyZ", false],
  ])("%j + %s → %s", (mods, code, reserved) => {
    expect(isReservedUndoRedo(mods, code)).toBe(reserved);
  });
});
