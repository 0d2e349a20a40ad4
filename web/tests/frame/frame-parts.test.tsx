import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { makeFakeClient } from "./fakes";

const h = vi.hoisted(() => ({
  client: null as unknown as ReturnType<typeof import("./fakes").makeFakeClient>,
  logger: { info: vi.fn(), warn: vi.fn(), error: vi.fn(), debug: vi.fn() },
  toast: { success: vi.fn(), error: vi.fn() },
}));

vi.mock("@/lib/ws-client", () => ({
  get wsClient() {
    return h.client;
  },
}));
vi.mock("@/lib/logger", () => ({ AppLogger: h.logger }));
vi.mock("sonner", () => ({ toast: h.toast }));

import { ErrorBoundary } from "@/components/frame/error-boundary";
import { errorViewContext } from "@/components/frame/error-context";
import { ErrorDisplay, buildErrorReport } from "@/components/frame/error-display";
import { ServerConnectionIndicator, shortenError } from "@/components/frame/server-connection-indicator";
import { pinInput } from "@/components/login/pin";
import { safeReturnPath } from "@/components/login/return-path";
import {
  VIEW_DENSITY_SCRIPT,
  getViewDensity,
  measureZoomScale,
  setViewDensity,
} from "@/components/frame/view-density";

beforeEach(() => {
  h.client = makeFakeClient();
  Object.values(h.logger).forEach((f) => f.mockReset());
  h.toast.success.mockReset();
  h.toast.error.mockReset();
  localStorage.clear();
  document.documentElement.removeAttribute("style");
  document.documentElement.className = "";
});

describe("view density", () => {
  it.each([
    [null, "normal"],
    ["compact", "compact"],
    ["comfortable", "comfortable"],
    ["normal", "normal"],
    ["huge", "normal"],
  ])("stored %j reads as %s", (stored, density) => {
    if (stored !== null) localStorage.setItem("viewDensity", stored);
    expect(getViewDensity()).toBe(density);
  });

  it("reads as normal when storage throws", () => {
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(getViewDensity()).toBe("normal");
    spy.mockRestore();
  });

  it.each([
    ["compact", "0.875", String(1 / 0.875)],
    ["comfortable", "1.125", String(1 / 1.125)],
  ])("the first-paint script applies %s", (density, zoom, inverse) => {
    localStorage.setItem("viewDensity", density);
    new Function(VIEW_DENSITY_SCRIPT)();
    const root = document.documentElement.style;
    expect(root.getPropertyValue("zoom")).toBe(zoom);
    expect(root.getPropertyValue("--app-zoom")).toBe(zoom);
    expect(root.getPropertyValue("--app-zoom-inverse")).toBe(inverse);
    expect(document.documentElement.childElementCount).toBe(2);
  });

  it("the first-paint script sets nothing for normal and survives broken storage", () => {
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => new Function(VIEW_DENSITY_SCRIPT)()).not.toThrow();
    spy.mockRestore();
    expect(document.documentElement.getAttribute("style")).toBeNull();
  });

  it("switching from comfortable to normal removes the zoom and both properties, and stores the choice", () => {
    setViewDensity("comfortable");
    expect(document.documentElement.style.getPropertyValue("zoom")).toBe("1.125");
    setViewDensity("normal");
    const root = document.documentElement.style;
    expect(root.getPropertyValue("zoom")).toBe("");
    expect(root.getPropertyValue("--app-zoom")).toBe("");
    expect(root.getPropertyValue("--app-zoom-inverse")).toBe("");
    expect(localStorage.getItem("viewDensity")).toBe("normal");
  });

  it("still applies the density when storage refuses the write", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    setViewDensity("compact");
    spy.mockRestore();
    expect(document.documentElement.style.getPropertyValue("zoom")).toBe("0.875");
  });

  it("measureZoomScale falls back to the root zoom where rectangles do not move, and restores left/top", () => {
    const el = document.createElement("div");
    el.style.left = "7px";
    document.body.appendChild(el);
    document.documentElement.style.setProperty("zoom", "1.125");
    expect(measureZoomScale(el)).toEqual({ sx: 1.125, sy: 1.125 });
    expect(el.style.left).toBe("7px");
    expect(el.style.top).toBe("");
    el.remove();
  });
});

describe("error report and card", () => {
  it("has five lines without a context and six with it, the context third", () => {
    const five = buildErrorReport({ title: "T", message: "M" }).split("\n");
    expect(five).toHaveLength(5);
    expect(five[0]).toBe("Error: T");
    expect(five[1]).toBe("Message: M");
    expect(five[2]).toBe(`Page: ${window.location.pathname}`);
    expect(five[3]).toMatch(/^Timestamp: \d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(five[4]).toMatch(/^User Agent: .+/);
    const six = buildErrorReport({ title: "T", message: "M", context: "C" }).split("\n");
    expect(six).toHaveLength(6);
    expect(six[2]).toBe("Context: C");
  });

  it.each([
    ["Error: ", Object.assign(new TypeError("x"), { digest: "abc123" }), "Error: TypeError (digest: abc123)"],
    ["Critical Error: ", new RangeError("x"), "Critical Error: RangeError"],
  ])("view context %s", (prefix, error, text) => {
    expect(errorViewContext(prefix, error)).toBe(text);
  });

  it("shows only the copy button without onRetry", () => {
    render(<ErrorDisplay message="boom" />);
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Copy Error Details" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
  });

  it("copies through the hidden text area when there is no asynchronous clipboard, for two seconds", async () => {
    vi.useFakeTimers();
    const exec = vi.fn(() => true);
    Object.defineProperty(document, "execCommand", { value: exec, configurable: true });
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    render(<ErrorDisplay title="Page Error" message="boom" />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy Error Details" }));
    });
    expect(exec).toHaveBeenCalledWith("copy");
    expect(document.querySelector("textarea")).toBeNull();
    expect(screen.getByRole("button", { name: "Copied!" })).toBeTruthy();
    expect(h.toast.success).toHaveBeenCalledWith("Error details copied to clipboard");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(screen.getByRole("button", { name: "Copy Error Details" })).toBeTruthy();
    vi.useRealTimers();
  });

  it("tells the user to copy by hand when neither clipboard way works", async () => {
    Object.defineProperty(document, "execCommand", {
      value: () => {
        throw new Error("no");
      },
      configurable: true,
    });
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: () => Promise.reject(new Error("denied")) },
      configurable: true,
    });
    render(<ErrorDisplay message="boom" />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy Error Details" }));
    });
    expect(h.toast.error).toHaveBeenCalledWith("Failed to copy — please select and copy manually");
    expect(screen.getByRole("button", { name: "Copy Error Details" })).toBeTruthy();
  });
});

describe("error boundary", () => {
  afterEach(() => vi.restoreAllMocks());

  function Flaky({ fail }: { fail: boolean }) {
    if (fail) throw new Error("");
    return <p>drawn</p>;
  }

  it("shows the card with defaults, logs, and draws the children again on Retry", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let setFail!: (v: boolean) => void;
    function Harness() {
      const [fail, set] = useState(true);
      setFail = set;
      return (
        <ErrorBoundary title="Navigation Error" context="Main layout (navbar, sidebar, pages)">
          <Flaky fail={fail} />
        </ErrorBoundary>
      );
    }
    render(<Harness />);
    expect(screen.getByText("Navigation Error")).toBeTruthy();
    expect(screen.getByText("An unexpected error occurred")).toBeTruthy();
    expect(h.logger.error).toHaveBeenCalledWith("[ErrorBoundary]", expect.any(Error), expect.any(String));
    act(() => setFail(false));
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(screen.getByText("drawn")).toBeTruthy();
  });
});

describe("connection badge", () => {
  it.each([
    ["connected", "ws://h/ws", null, ["Connected", "(ws://h/ws)"]],
    ["disconnected", "ws://h/ws", "Connection closed", ["Disconnected", "(ws://h/ws)", "— Connection closed"]],
    ["reconnecting", "ws://h/ws", "Reconnecting in 2s...", ["Reconnecting…"]],
    ["connecting", null, "Probing server...", ["Connecting…"]],
  ] as const)("state %s", (state, url, error, texts) => {
    h.client.setStatus({ state, url, error, connected: state === "connected" });
    const { container } = render(<ServerConnectionIndicator />);
    const text = container.textContent ?? "";
    for (const t of texts) expect(text).toContain(t);
    if (state === "reconnecting") expect(text).not.toContain("ws://h/ws");
    if (state !== "disconnected" && error) expect(text).not.toContain(error);
  });

  it.each([
    ["a".repeat(80), "a".repeat(80)],
    ["b".repeat(81), `${"b".repeat(80)}…`],
  ])("shortens an error of %#", (text, shown) => {
    expect(shortenError(text)).toBe(shown);
  });
});

describe("login inputs", () => {
  it.each([
    ["1a2b", "12"],
    ["12345", "1234"],
    ["١٢٣٤", ""],
    [" 9 8 7 6 5", "9876"],
    ["", ""],
  ])("PIN %j keeps %j", (typed, kept) => {
    expect(pinInput(typed)).toBe(kept);
  });

  it.each([
    [null, "/"],
    ["", "/"],
    ["/bank-payments", "/bank-payments"],
    ["/admin/users?tab=x#y", "/admin/users?tab=x#y"],
    ["//evil.example/x", "/"],
    ["/\\evil.example", "/"],
    ["https://evil.example/", "/"],
    ["javascript:alert(1)", "/"],
    ["bank-payments", "/"],
    ["/\t/evil.example", "/"],
    ["/a\\b", "/"],
  ])("returnUrl %j is followed as %j", (raw, path) => {
    expect(safeReturnPath(raw)).toBe(path);
  });
});
