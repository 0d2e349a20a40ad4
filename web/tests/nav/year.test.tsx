import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";

import { parseStoredYear, YearProvider, useYear } from "@/lib/year";

const NOW = new Date().getFullYear();

describe("reading the stored year", () => {
  it.each([
    ["nothing stored", null, NOW],
    ["a year", "2025", 2025],
    ["leading digits", "2024abc", 2024],
    ["a year outside the selector", "1999", 1999],
    ["leading blanks", " 2026", 2026],
    ["text", "abc", NOW],
    ["empty text", "", NOW],
    ["text before digits", "y2025", NOW],
  ])("%s", (_name, text, year) => {
    expect(parseStoredYear(text)).toBe(year);
  });
});

function Reader({ id }: { id: string }) {
  const { year, setYear } = useYear();
  return (
    <button data-testid={id} onClick={() => setYear(year + 1)}>
      {year}
    </button>
  );
}

describe("YearProvider", () => {
  beforeEach(() => localStorage.clear());

  it("useYear outside a provider fails", () => {
    expect(() => render(<Reader id="a" />)).toThrow("useYear must be used within a YearProvider");
  });

  it("setYear stores decimal text and every reader in the window follows at once", () => {
    localStorage.setItem("selected-year", "2024");
    render(
      <>
        <YearProvider>
          <Reader id="a" />
        </YearProvider>
        <YearProvider>
          <Reader id="b" />
        </YearProvider>
      </>,
    );
    expect(screen.getByTestId("b").textContent).toBe("2024");
    act(() => screen.getByTestId("a").click());
    expect(localStorage.getItem("selected-year")).toBe("2025");
    expect(screen.getByTestId("b").textContent).toBe("2025");
  });

  it("follows a change made by another window", () => {
    render(
      <YearProvider>
        <Reader id="a" />
      </YearProvider>,
    );
    expect(screen.getByTestId("a").textContent).toBe(String(NOW));
    act(() => {
      localStorage.setItem("selected-year", "2030");
      window.dispatchEvent(new StorageEvent("storage", { key: "selected-year", newValue: "2030" }));
    });
    expect(screen.getByTestId("a").textContent).toBe("2030");
  });
});
