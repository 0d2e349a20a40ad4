// An inline box selects its text a frame after it is focused, so that typing replaces it; keys
// typed before that frame must stay.
import { afterEach, describe, expect, it, vi } from "vitest";

import { selectInputOnFocus } from "@/components/record-table/inputs";

type Focus = Parameters<typeof selectInputOnFocus>[0];

function box(value: string) {
  const input = document.createElement("input");
  input.value = value;
  document.body.append(input);
  input.focus();
  return input;
}

describe("selecting a box's text on focus", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    document.body.replaceChildren();
  });

  it.each([
    { case: "nothing typed before the frame: the text is selected", typed: null, selected: [0, 4] },
    { case: "a key typed before the frame: nothing is selected", typed: "43", selected: [2, 2] },
  ])("$case", ({ typed, selected }) => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    const input = box("4300");
    selectInputOnFocus({ currentTarget: input, relatedTarget: null } as unknown as Focus);
    if (typed !== null) {
      input.value = typed;
      input.setSelectionRange(typed.length, typed.length);
    }
    for (const frame of frames) frame(0);
    expect([input.selectionStart, input.selectionEnd]).toEqual(selected);
  });
});
