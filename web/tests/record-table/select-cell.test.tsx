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
    // The key handed on to the drawn Select is the barrier: the Select acts on a key as it
    // dispatches it, so once the document has seen it there, whatever the key did is done.
    const handedOn = new Promise<void>((resolve) => {
      const seen = (e: KeyboardEvent) => {
        if (e.key !== key || (e.target as Element).getAttribute("data-slot") !== "select-trigger") return;
        document.removeEventListener("keydown", seen);
        resolve();
      };
      document.addEventListener("keydown", seen);
    });
    fireEvent.keyDown(trigger(), { key });
    await handedOn;
    expect(document.activeElement).toBe(trigger());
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

describe("a select cell's shown value", () => {
  // A receipt's status is free text: a stored value that is none of the options is still shown,
  // before the Select is drawn and after the user reached it.
  it.each(["ON HOLD", "PENDING", "Bounced"])("shows %j as stored", async (status) => {
    const { trigger } = draw(status);
    expect(trigger().textContent).toBe(status);
    fireEvent.focus(trigger());
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
    expect(trigger().getAttribute("data-state")).toBe("closed");
    expect(trigger().textContent).toBe(status);
  });

  it("offers the options over a stored value that is none of them", async () => {
    const { onUpdate, trigger } = draw("ON HOLD");
    fireEvent.keyDown(trigger(), { key: "ArrowDown" });
    const list = await screen.findByRole("listbox");
    expect([...list.querySelectorAll('[role="option"]')].map((o) => o.textContent)).toEqual(["PENDING", "COMPLETED", "CANCELLED"]);
    fireEvent.click(screen.getByRole("option", { name: "CANCELLED" }));
    await waitFor(() => expect(onUpdate.mock.calls).toEqual([["7", { status: "CANCELLED" }]]));
  });
});
