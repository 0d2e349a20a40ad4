import { act, fireEvent, render, screen } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const api = vi.hoisted(() => ({
  getUserShortcuts: vi.fn(),
  saveUserShortcuts: vi.fn(),
  logout: vi.fn(),
  getCurrentUser: vi.fn(),
  formatError: (e: unknown) => (e instanceof Error ? e.message : String(e)),
  // The top bar's inbox and activity feed load on mount.
  CLIENT_ID: "layout-test",
  getActionItems: vi.fn(async () => []),
  clearActionItems: vi.fn(async () => null),
  getRecentActivities: vi.fn(async () => ({ logs: [], total: 0 })),
  undoAction: vi.fn(),
  undoBatch: vi.fn(),
  redoBatch: vi.fn(),
  undoLastAction: vi.fn(),
  redoLastAction: vi.fn(),
}));
const log = vi.hoisted(() => ({ error: vi.fn(), info: vi.fn(), warn: vi.fn(), debug: vi.fn() }));
const nav = vi.hoisted(() => ({ path: "/dashboard", push: vi.fn(), refresh: vi.fn() }));
vi.mock("@/lib/server-api", () => api);
vi.mock("@/lib/logger", () => ({ AppLogger: log }));
vi.mock("next/navigation", () => ({
  usePathname: () => nav.path,
  useRouter: () => ({ push: nav.push, refresh: nav.refresh, replace: vi.fn(), prefetch: vi.fn() }),
}));

import MainLayout from "@/app/(main)/layout";

function Broken(): never {
  throw new Error("page exploded");
}

beforeEach(() => {
  vi.clearAllMocks();
  api.getUserShortcuts.mockResolvedValue([]);
  api.getCurrentUser.mockResolvedValue({ id: 1, name: "Asha", role: "ADMIN" });
  nav.path = "/dashboard";
});

describe("main layout", () => {
  it("a page that fails to render shows the Navigation Error card, and Retry draws it again", async () => {
    let fail = true;
    function Page() {
      if (fail) Broken();
      return <p>page drawn</p>;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <MainLayout>
        <Page />
      </MainLayout>,
    );
    expect(await screen.findByText("Navigation Error")).toBeTruthy();
    expect(screen.getByText("page exploded")).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: /Retry/ }));
    expect(await screen.findByText("page drawn")).toBeTruthy();
  });

  it("asks for the user on every path change; a null answer keeps the shown user, a failure is logged", async () => {
    const view = render(
      <MainLayout>
        <p>page</p>
      </MainLayout>,
    );
    expect(await screen.findByText("Asha")).toBeTruthy();
    const asked = api.getCurrentUser.mock.calls.length;

    api.getCurrentUser.mockResolvedValue(null);
    nav.path = "/bank-payments";
    view.rerender(
      <MainLayout>
        <p>page</p>
      </MainLayout>,
    );
    await act(async () => {});
    expect(api.getCurrentUser.mock.calls.length).toBe(asked + 1);
    expect(screen.getByText("Asha")).toBeTruthy();

    api.getCurrentUser.mockRejectedValue(new Error("offline"));
    nav.path = "/bank-receipts";
    view.rerender(
      <MainLayout>
        <p>page</p>
      </MainLayout>,
    );
    await vi.waitFor(() => expect(log.error).toHaveBeenCalledWith("Error fetching user:", expect.any(Error)));
    expect(screen.getByText("Asha")).toBeTruthy();
  });

  it.each([
    ["Alt+2 navigates", "Digit2", () => expect(nav.push).toHaveBeenCalledWith("/bank-payments")],
    ["Alt+/ opens the dialog", "Slash", () => expect(screen.getByRole("dialog", { name: "Keyboard Shortcuts" })).toBeTruthy()],
  ])("a shortcut pressed as the layout is drawn, before its effects have run, acts: %s", async (_name, code, check) => {
    // On a loaded machine a key can arrive between the drawing of the layout and its effects.
    let handled: boolean | null = null;
    function PressOnDraw() {
      useLayoutEffect(() => {
        const key = new KeyboardEvent("keydown", { code, altKey: true, bubbles: true, cancelable: true });
        document.body.dispatchEvent(key);
        handled = key.defaultPrevented;
      }, []);
      return null;
    }
    render(
      <MainLayout>
        <PressOnDraw />
      </MainLayout>,
    );
    expect(handled).toBe(true);
    await vi.waitFor(check);
  });
});
