// The suggestion box keeps the stored value unless this opening of its list chose another: text
// typed before the box was left, or an entry only highlighted, neither chooses nor is learned.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getFieldMemory: vi.fn(),
  recordFieldMemory: vi.fn(),
}));
vi.mock("@/lib/server-api", async (original) => ({ ...(await original<typeof import("@/lib/server-api")>()), ...api }));
vi.mock("@/components/record-table/inputs/focus", async (original) => ({
  ...(await original<typeof import("@/components/record-table/inputs/focus")>()),
  isWindowInactive: () => false,
}));

import { FieldMemoryInput } from "@/components/record-table/inputs/field-memory-input";

Element.prototype.scrollIntoView ??= () => {};

const ENTRIES = ["Office supplies", "Office rent", "Cleaning"].map((value, i) => ({ id: i + 1, value, useCount: 1 }));
// Learned for the payee: offered first, before anything the box learns on leaving.
const LINKED = [{ id: 10, value: "Office supplies", useCount: 3 }];

function draw(stored: string) {
  const seen = { value: stored, entered: [] as string[], left: [] as string[] };
  function Host() {
    const [value, setValue] = useState(stored);
    seen.value = value;
    return (
      <>
        <FieldMemoryInput
          tableId="bank-payments"
          columnId="description"
          value={value}
          onChange={setValue}
          linkedColumnId="favoredTo"
          linkedValue="Acme Stationers"
          onEnter={() => seen.entered.push(seen.value)}
          onBlur={() => seen.left.push(seen.value)}
        />
        <button type="button">elsewhere</button>
      </>
    );
  }
  render(<Host />);
  const box = screen.getByRole("combobox") as HTMLInputElement;
  return { seen, box, elsewhere: screen.getByRole("button", { name: "elsewhere" }) };
}

type Box = ReturnType<typeof draw>;
const focus = (el: HTMLElement) => act(() => el.focus());
const key = (el: HTMLElement, k: string) => fireEvent.keyDown(el, { key: k });
// Leaves the box and waits for its leaving to end (what it learns goes out first).
async function leave({ seen, elsewhere }: Box) {
  const before = seen.left.length;
  await focus(elsewhere);
  await waitFor(() => expect(seen.left.length).toBe(before + 1));
}
// Each entry's value, without the use count a linked entry shows ("3x").
const options = () => screen.queryAllByRole("option").map((o) => o.textContent!.replace(/\d+x$/, ""));

beforeEach(() => {
  api.getFieldMemory.mockReset().mockImplementation((_table: string, _column: string, linkedColumn?: string) => Promise.resolve(linkedColumn ? LINKED : ENTRIES));
  api.recordFieldMemory.mockReset().mockImplementation(({ value }: { value: string }) => Promise.resolve({ id: 99, value, useCount: 1 }));
});

describe("a suggestion box opened again", () => {
  it.each([
    {
      case: "typed text, left with Tab, then Enter on coming back keeps the typed text",
      steps: async (b: Box) => {
        await focus(b.box);
        fireEvent.change(b.box, { target: { value: "Off" } });
        key(b.box, "Tab");
        await leave(b);
        await focus(b.box);
        key(b.box, "Enter");
      },
      value: "Off",
      learned: ["Off"],
    },
    {
      case: "an entry only highlighted, left by a press elsewhere, is neither chosen nor learned",
      steps: async (b: Box) => {
        await focus(b.box);
        fireEvent.change(b.box, { target: { value: "Off" } });
        key(b.box, "ArrowDown");
        expect(b.box.value).toBe("Office supplies");
        await leave(b);
        expect(b.box.value).toBe("Off");
        await focus(b.box);
        key(b.box, "Enter");
      },
      value: "Off",
      learned: ["Off"],
    },
    {
      case: "Escape, then Enter with the list opened by an arrow and moved off nothing, keeps the stored value",
      steps: async (b: Box) => {
        await focus(b.box);
        fireEvent.change(b.box, { target: { value: "Cleaning" } });
        key(b.box, "Escape");
        fireEvent.change(b.box, { target: { value: "Stored" } });
        key(b.box, "Escape");
        key(b.box, "Enter");
      },
      value: "Stored",
      learned: [],
    },
    {
      case: "text typed in this opening still takes the first match on Enter",
      steps: async (b: Box) => {
        await focus(b.box);
        fireEvent.change(b.box, { target: { value: "rent" } });
        key(b.box, "Enter");
      },
      value: "Office rent",
      learned: [],
    },
    {
      case: "Tab on a highlighted entry chooses it and learns it",
      steps: async (b: Box) => {
        await focus(b.box);
        key(b.box, "ArrowDown");
        key(b.box, "ArrowDown");
        key(b.box, "Tab");
        await leave(b);
      },
      value: "Office rent",
      learned: ["Office rent"],
    },
  ])("$case", async ({ steps, value, learned }) => {
    const b = draw("Stored");
    await waitFor(() => expect(api.getFieldMemory).toHaveBeenCalledTimes(2));
    await steps(b);
    expect(b.seen.value).toBe(value);
    expect(api.recordFieldMemory.mock.calls.map(([r]) => r.value)).toEqual(learned);
  });

  it("opens on the full list each time, whatever was typed in an earlier opening", async () => {
    const b = draw("Stored");
    await focus(b.box);
    await waitFor(() => expect(options()).toHaveLength(3));
    fireEvent.change(b.box, { target: { value: "rent" } });
    expect(options()).toEqual(["Office rent"]);
    key(b.box, "Escape");
    expect(options()).toEqual([]);
    key(b.box, "ArrowUp");
    expect(options()).toEqual(["Office supplies", "Office rent", "Cleaning"]);
    // Opened on the last entry of the full list.
    expect(screen.getByRole("option", { selected: true }).textContent).toBe("Cleaning");
    expect(b.box.value).toBe("Cleaning");
    await leave(b);
    await focus(b.box);
    // Leaving learned the typed "rent": it leads the general entries now.
    expect(options()).toEqual(["Office supplies", "rent", "Office rent", "Cleaning"]);
    expect(screen.queryByRole("option", { selected: true })).toBeNull();
  });
});
