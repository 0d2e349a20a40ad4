import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ListSelect } from "@/components/ui/list-select";

// The list is placed against its trigger by measuring; jsdom measures nothing.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const OPTIONS = ["All months", "Jan 2025", "Feb 2025", "Mar 2025", "May 2025", "Jun 2025"].map((label, i) => ({ value: i === 0 ? "all" : `v${i}`, label }));

function Harness({ onChange, initial = "all" }: { onChange: (v: string) => void; initial?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <ListSelect
      aria-label="Month"
      placeholder="Month"
      value={value}
      options={OPTIONS}
      onValueChange={(v) => {
        onChange(v);
        setValue(v);
      }}
    />
  );
}

const trigger = () => screen.getByRole("combobox", { name: "Month" });
const focused = () => document.activeElement?.textContent;
const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });

describe("a list select", () => {
  let onChange: ReturnType<typeof vi.fn<(v: string) => void>>;
  beforeEach(() => {
    onChange = vi.fn<(v: string) => void>();
  });
  afterEach(() => vi.useRealTimers());

  it.each(["Enter", " ", "ArrowDown", "ArrowUp"])("opens with %j on the selected choice, which is marked", async (k) => {
    render(<Harness onChange={onChange} initial="v2" />);
    act(() => trigger().focus());
    key(k);
    const listbox = await screen.findByRole("listbox", { name: "Month" });
    expect(listbox).toBeTruthy();
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
    expect(focused()).toBe("Feb 2025");
    const selected = screen.getAllByRole("option").filter((o) => o.getAttribute("aria-selected") === "true");
    expect(selected.map((o) => o.textContent)).toEqual(["Feb 2025"]);
  });

  it("moves with the arrows, Home and End without wrapping, and chooses with Enter, focus back on the trigger", async () => {
    render(<Harness onChange={onChange} />);
    act(() => trigger().focus());
    key("Enter");
    await screen.findByRole("listbox");
    const steps: [string, string][] = [
      ["ArrowUp", "All months"],
      ["ArrowDown", "Jan 2025"],
      ["ArrowDown", "Feb 2025"],
      ["End", "Jun 2025"],
      ["ArrowDown", "Jun 2025"],
      ["Home", "All months"],
      ["ArrowDown", "Jan 2025"],
    ];
    for (const [k, want] of steps) {
      key(k);
      expect(focused(), k).toBe(want);
    }
    key("Enter");
    expect(onChange).toHaveBeenCalledExactlyOnceWith("v1");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(trigger().textContent).toBe("Jan 2025");
    await vi.waitFor(() => expect(document.activeElement).toBe(trigger()));
  });

  it("closes on Escape without choosing", async () => {
    render(<Harness onChange={onChange} />);
    act(() => trigger().focus());
    key("ArrowDown");
    await screen.findByRole("listbox");
    key("ArrowDown");
    key("Escape");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    expect(trigger().textContent).toBe("All months");
  });

  it("chooses by click, and choosing the chosen value again changes nothing", async () => {
    render(<Harness onChange={onChange} initial="v3" />);
    fireEvent.click(trigger());
    fireEvent.click(await screen.findByRole("option", { name: "Mar 2025" }));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(trigger());
    fireEvent.click(await screen.findByRole("option", { name: "May 2025" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("v4");
  });

  it("jumps by typed text in the list: a repeated letter steps on, a pause starts a new search", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    render(<Harness onChange={onChange} />);
    act(() => trigger().focus());
    key("Enter");
    await screen.findByRole("listbox");
    key("m");
    expect(focused()).toBe("Mar 2025");
    key("m");
    expect(focused()).toBe("May 2025");
    vi.advanceTimersByTime(1500);
    key("j");
    key("u");
    key("n");
    expect(focused()).toBe("Jun 2025");
    vi.advanceTimersByTime(1500);
    key("x");
    expect(focused()).toBe("Jun 2025");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("chooses by typed text on the closed trigger", () => {
    render(<Harness onChange={onChange} />);
    act(() => trigger().focus());
    key("f");
    expect(onChange).toHaveBeenCalledExactlyOnceWith("v2");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(trigger().textContent).toBe("Feb 2025");
  });

  it("shows the placeholder, marked, while no choice holds the value", () => {
    render(<Harness onChange={onChange} initial="gone" />);
    expect(trigger().textContent).toBe("Month");
    expect(trigger().hasAttribute("data-placeholder")).toBe(true);
  });
});
