// A key or a press that reaches a select cell before its Select is drawn is not lost: the Select
// takes it as if it had been there.
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { SelectCell } from "@/components/record-table/cells/select-cell";

// jsdom has no scrolling; the open list scrolls to its selected option.
Element.prototype.scrollIntoView ??= () => {};

function draw(status: string) {
  const onUpdate = vi.fn(() => Promise.resolve(null));
  render(<SelectCell record={{ id: 7 }} columnId="status" value={status} onUpdate={onUpdate} />);
  return { onUpdate, trigger: () => screen.getByRole("combobox", { name: "status" }) };
}

describe("a select cell reached before its Select is drawn", () => {
  it.each([
    { case: "a letter selects the option it leads to", status: "PENDING", key: "c", saved: "COMPLETED" },
    { case: "the same letter from the matching option steps on", status: "COMPLETED", key: "c", saved: "CANCELLED" },
    { case: "a letter no option starts with changes nothing", status: "PENDING", key: "x", saved: null },
  ])("$case", async ({ status, key, saved }) => {
    const { onUpdate, trigger } = draw(status);
    fireEvent.keyDown(trigger(), { key });
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
    await new Promise((r) => setTimeout(r, 20));
    expect(onUpdate.mock.calls).toEqual(saved ? [["7", { status: saved }]] : []);
    expect(trigger().textContent).toBe(status);
  });

  it.each(["Enter", " ", "ArrowDown"])("%j opens the list", async (key) => {
    const { trigger } = draw("PENDING");
    fireEvent.keyDown(trigger(), { key });
    await screen.findByRole("listbox");
    // The open list hides the rest of the page from the accessibility tree.
    expect(document.querySelector('[data-slot="select-trigger"]')!.getAttribute("aria-expanded")).toBe("true");
  });

  it("a press opens the list", async () => {
    const { trigger } = draw("PENDING");
    fireEvent.pointerDown(trigger(), { button: 0, pointerType: "mouse" });
    await screen.findByRole("listbox");
  });
});
