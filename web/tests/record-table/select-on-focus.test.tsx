// An inline box selects its text in its focus handler, so that the first key typed replaces it;
// the mouse-up of the click that focused it must not put the caret into the selection.
import { afterEach, describe, expect, it } from "vitest";

import { selectOnFocus } from "@/components/record-table/inputs";

function box(value: string) {
  const input = document.createElement("input");
  input.value = value;
  document.body.append(input);
  input.focus();
  return input;
}

describe("selecting a box's text on focus", () => {
  afterEach(() => document.body.replaceChildren());

  it.each([
    { case: "focused by a key: selected at once", click: false, mouseUpPrevented: false },
    { case: "focused by a click: selected at once, and the click's mouse-up keeps the selection", click: true, mouseUpPrevented: true },
  ])("$case", ({ click, mouseUpPrevented }) => {
    const input = box("4300");
    if (click) window.dispatchEvent(new MouseEvent("mousedown"));
    selectOnFocus(input, document.body);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 4]);
    const up = new MouseEvent("mouseup", { cancelable: true });
    input.dispatchEvent(up);
    expect(up.defaultPrevented).toBe(mouseUpPrevented);
  });
});
