import { describe, expect, it } from "vitest";

import { NEVER, shouldSaveOnBlurAt, shouldSelectOnFocus, windowInactiveAt, type FocusTimes } from "@/lib/records/inline";

const times = (t: Partial<FocusTimes>): FocusTimes => ({ mouseDown: NEVER, navigationKey: NEVER, windowBlur: NEVER, ...t });
const active = { hidden: false, hasFocus: true };

describe("windowInactiveAt", () => {
  it.each([
    ["a focused, shown page", active, times({}), false],
    ["a hidden page", { hidden: true, hasFocus: true }, times({}), true],
    ["a page without the focus", { hidden: false, hasFocus: false }, times({}), true],
    ["199 ms after the window blurred", active, times({ windowBlur: 801 }), true],
    ["200 ms after the window blurred", active, times({ windowBlur: 800 }), false],
    ["no document", null, times({ windowBlur: 1000 }), false],
  ])("%s: %s", (_name, doc, t, inactive) => {
    expect(windowInactiveAt(doc, t, 1000)).toBe(inactive);
  });

  it("leaving the description box for another window: the check 200 ms after the blur finds the window gone", () => {
    // The box's blur comes first, the window's a few milliseconds later.
    const blurAt = 10_000;
    const t = times({ windowBlur: blurAt + 5 });
    expect(windowInactiveAt({ hidden: false, hasFocus: false }, t, blurAt + 200)).toBe(true);
    // Even if the window has the focus back by then, the blur was too recent.
    expect(windowInactiveAt(active, t, blurAt + 200)).toBe(true);
    expect(shouldSaveOnBlurAt(true, true)).toBe(false);
  });

  it.each([
    [false, true, true],
    [false, false, false],
    [true, true, false],
    [true, false, false],
  ])("inactive %s, focus leaves the row %s: save %s", (inactive, leaves, save) => {
    expect(shouldSaveOnBlurAt(inactive, leaves)).toBe(save);
  });
});

describe("shouldSelectOnFocus", () => {
  const now = 100_000;
  it.each([
    ["the first focus from a click", { firstFocus: true, fromElement: true }, times({ mouseDown: now - 5 }), true],
    ["the first focus from nowhere", { firstFocus: true, fromElement: false }, times({ windowBlur: now - 100 }), true],
    ["a later click into it", { firstFocus: false, fromElement: true }, times({ mouseDown: now - 5 }), false],
    ["a later Tab into it", { firstFocus: false, fromElement: true }, times({ navigationKey: now - 5 }), true],
    ["a later Tab after a click 600 ms ago", { firstFocus: false, fromElement: true }, times({ mouseDown: now - 600, navigationKey: now - 5 }), true],
    ["a return to the window", { firstFocus: false, fromElement: false }, times({ windowBlur: now - 1_000 }), false],
    ["a return to the window by Tab", { firstFocus: false, fromElement: false }, times({ windowBlur: now - 1_000, navigationKey: now - 100 }), true],
    ["focus from another field soon after the window came back", { firstFocus: false, fromElement: true }, times({ windowBlur: now - 1_000 }), false],
    ["focus from another field long after", { firstFocus: false, fromElement: true }, times({ windowBlur: now - 1_500 }), true],
    ["focus from nowhere without a key", { firstFocus: false, fromElement: false }, times({}), false],
    ["focus from nowhere 999 ms after Enter", { firstFocus: false, fromElement: false }, times({ navigationKey: now - 999 }), true],
    ["focus from nowhere 1,000 ms after Enter", { firstFocus: false, fromElement: false }, times({ navigationKey: now - 1_000 }), false],
  ])("%s: %s", (_name, focus, t, select) => {
    expect(shouldSelectOnFocus(focus, t, now)).toBe(select);
  });
});
