import { act, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { makeFakeClient } from "./fakes";

const h = vi.hoisted(() => ({
  client: null as unknown as ReturnType<typeof import("./fakes").makeFakeClient>,
  api: { getCurrentUser: vi.fn() },
  nav: { pathname: "/", segment: null as string | null, push: vi.fn() },
}));

vi.mock("@/lib/ws-client", () => ({
  get wsClient() {
    return h.client;
  },
}));
vi.mock("@/lib/server-api", () => h.api);
vi.mock("@/lib/constants", () => ({ EVENTS: { WS_RECONNECTED: "WS_RECONNECTED" } }));
vi.mock("next/navigation", () => ({
  usePathname: () => h.nav.pathname,
  useSelectedLayoutSegment: () => h.nav.segment,
  useRouter: () => ({ push: h.nav.push, replace: vi.fn() }),
}));

import { RedirectProvider, isPublicPath, loginPathFor } from "@/components/frame/redirect-provider";

const USER = { id: 1, name: "Asha", role: "ADMIN" };

function ui() {
  return (
    <RedirectProvider>
      <p>page {h.nav.pathname}</p>
    </RedirectProvider>
  );
}

function go(path: string, segment: string | null = "(main)") {
  h.nav.pathname = path;
  h.nav.segment = segment;
}

const flush = () => act(async () => {});

beforeEach(() => {
  h.client = makeFakeClient();
  h.api.getCurrentUser.mockReset();
  h.nav.push.mockReset();
  go("/", null);
});

describe("public paths", () => {
  it.each([
    ["/", true],
    ["/login", true],
    ["/m-upload", true],
    ["/m-upload.html", true],
    ["/api/auth/callback", true],
    ["/api/auth/", true],
    ["/api/auth", false],
    ["/m-upload-extra", false],
    ["/m-upload/x", false],
    ["/login/x", false],
    ["/dashboard", false],
    ["/admin/users", false],
  ])("%s public = %s", (path, expected) => {
    expect(isPublicPath(path)).toBe(expected);
  });

  it.each([
    ["/bank-payments", "/login?returnUrl=%2Fbank-payments"],
    ["/admin/users", "/login?returnUrl=%2Fadmin%2Fusers"],
    ["/a b?c=d&e", "/login?returnUrl=%2Fa%20b%3Fc%3Dd%26e"],
  ])("the login path for %s is %s", (path, login) => {
    expect(loginPathFor(path)).toBe(login);
  });
});

describe("route check", () => {
  it("shows a public page without asking for the user", async () => {
    go("/login", "login");
    render(ui());
    await flush();
    expect(screen.getByText("page /login")).toBeTruthy();
    expect(h.api.getCurrentUser).not.toHaveBeenCalled();
    expect(h.nav.push).not.toHaveBeenCalled();
  });

  it("passes a full load of a path without a page through: the root page rendered there moves on", async () => {
    go("/no-such-page", null);
    render(ui());
    await flush();
    expect(screen.getByText("page /no-such-page")).toBeTruthy();
    expect(h.nav.push).not.toHaveBeenCalled();
  });

  it("checks /transactions like any protected path: signed out it goes to the login page with its own path", async () => {
    go("/transactions", "transactions");
    const { container } = render(ui());
    expect(container.querySelector('[data-slot="guard-spinner"]')).toBeTruthy();
    await flush();
    expect(h.nav.push.mock.calls).toEqual([["/login?returnUrl=%2Ftransactions"]]);
  });

  it("the public start page sets the allowed flag: the first protected page shows at once while it is checked", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockReturnValue(new Promise(() => {}));
    const view = render(ui());
    await flush();
    go("/dashboard");
    view.rerender(ui());
    expect(view.container.querySelector('[data-slot="guard-spinner"]')).toBeNull();
    expect(screen.getByText("page /dashboard")).toBeTruthy();
  });

  it("keeps what it wraps mounted from the start page to the first protected page", async () => {
    let mounts = 0;
    function Counted() {
      useEffect(() => {
        mounts += 1;
      }, []);
      return null;
    }
    const tree = () => (
      <RedirectProvider>
        <Counted />
        <p>page {h.nav.pathname}</p>
      </RedirectProvider>
    );
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockResolvedValue(USER);
    const view = render(tree());
    await flush();
    go("/dashboard");
    view.rerender(tree());
    await flush();
    expect(screen.getByText("page /dashboard")).toBeTruthy();
    expect(mounts).toBe(1);
  });

  it("a signed-out start on the public page sends the first protected page to the login page with that path", async () => {
    const view = render(ui());
    await flush();
    go("/dashboard");
    view.rerender(ui());
    await flush();
    expect(h.nav.push.mock.calls).toEqual([["/login?returnUrl=%2Fdashboard"]]);
  });

  it("sends a disconnected window to the login page at once, with a spinner meanwhile", async () => {
    go("/bank-payments");
    const { container } = render(ui());
    expect(container.querySelector('[data-slot="guard-spinner"]')).toBeTruthy();
    await flush();
    expect(h.nav.push).toHaveBeenCalledWith("/login?returnUrl=%2Fbank-payments");
    expect(h.client.waitForConnection).not.toHaveBeenCalled();
    expect(h.api.getCurrentUser).not.toHaveBeenCalled();
  });

  it.each<[string, () => void, boolean]>([
    ["a signed-in user", () => h.api.getCurrentUser.mockResolvedValue(USER), true],
    ["no user", () => h.api.getCurrentUser.mockResolvedValue(null), false],
    ["a failed user question", () => h.api.getCurrentUser.mockRejectedValue(new Error("x")), false],
  ])("connected with %s: shown = %s", async (_name, arrange, shown) => {
    h.client.setStatus({ connected: true, state: "connected" });
    arrange();
    go("/dashboard");
    render(ui());
    await flush();
    expect(screen.queryByText("page /dashboard") !== null).toBe(shown);
    expect(h.nav.push.mock.calls).toEqual(shown ? [] : [["/login?returnUrl=%2Fdashboard"]]);
  });

  it.each(["reconnecting", "connecting"] as const)(
    "%s: waits up to 5 s for the connection, then checks the user",
    async (state) => {
      h.client.setStatus({ connected: false, state });
      h.api.getCurrentUser.mockResolvedValue(USER);
      go("/dashboard");
      render(ui());
      await flush();
      expect(h.client.waitForConnection).toHaveBeenCalledWith(5000);
      expect(screen.getByText("page /dashboard")).toBeTruthy();
    },
  );

  it("a user question lost with the connection is asked again once it is back, after the same wait", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockImplementationOnce(async () => {
      h.client.setStatus({ connected: false, state: "reconnecting" });
      throw new Error("Connection closed");
    });
    h.api.getCurrentUser.mockResolvedValue(USER);
    go("/dashboard");
    render(ui());
    await flush();
    expect(h.client.waitForConnection).toHaveBeenCalledWith(5000);
    expect(h.api.getCurrentUser).toHaveBeenCalledTimes(2);
    expect(screen.getByText("page /dashboard")).toBeTruthy();
    expect(h.nav.push).not.toHaveBeenCalled();
  });

  it("redirects when the wait for the connection fails", async () => {
    h.client.setStatus({ connected: false, state: "reconnecting" });
    h.client.waitForConnection.mockRejectedValue(new Error("Server unreachable — still not connected after 5s"));
    go("/dashboard");
    render(ui());
    await flush();
    expect(h.api.getCurrentUser).not.toHaveBeenCalled();
    expect(h.nav.push).toHaveBeenCalledWith("/login?returnUrl=%2Fdashboard");
  });

  it("discards a check whose path was left before it ended", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    let answer!: (u: unknown) => void;
    h.api.getCurrentUser.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    h.api.getCurrentUser.mockResolvedValue(USER);
    go("/bank-payments");
    const view = render(ui());
    await flush();
    go("/bank-receipts");
    view.rerender(ui());
    await flush();
    await act(async () => answer(null));
    expect(h.nav.push).not.toHaveBeenCalled();
    expect(screen.getByText("page /bank-receipts")).toBeTruthy();
  });

  it("once a page has passed, later pages show at once while their check runs", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockResolvedValueOnce(USER);
    go("/dashboard");
    const view = render(ui());
    await flush();
    h.api.getCurrentUser.mockReturnValue(new Promise(() => {}));
    go("/admin/users");
    view.rerender(ui());
    expect(screen.getByText("page /admin/users")).toBeTruthy();
  });

  it("checks the shown page again on WS_RECONNECTED and leaves when the session was not resumed", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockResolvedValueOnce(USER).mockResolvedValueOnce(null);
    go("/dashboard");
    render(ui());
    await flush();
    expect(h.nav.push).not.toHaveBeenCalled();
    await act(async () => {
      window.dispatchEvent(new CustomEvent("WS_RECONNECTED", { detail: { userResumed: false } }));
    });
    expect(h.api.getCurrentUser).toHaveBeenCalledTimes(2);
    expect(h.nav.push).toHaveBeenCalledWith("/login?returnUrl=%2Fdashboard");
  });

  it("stops listening for WS_RECONNECTED when the path changes", async () => {
    h.client.setStatus({ connected: true, state: "connected" });
    h.api.getCurrentUser.mockResolvedValue(USER);
    go("/dashboard");
    const view = render(ui());
    await flush();
    go("/login", "login");
    view.rerender(ui());
    await flush();
    const asked = h.api.getCurrentUser.mock.calls.length;
    await act(async () => {
      window.dispatchEvent(new CustomEvent("WS_RECONNECTED"));
    });
    expect(h.api.getCurrentUser.mock.calls.length).toBe(asked);
  });
});
