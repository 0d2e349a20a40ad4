import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";

import { receivedSoFar } from "../../nav/e2e/session";
import { browserSuite, newDouble, newPage, pathAndQuery, saveShot, shotsDir, startServer, type NativeDouble, type PageOptions, type TestServer } from "../../support/browser";
import { rowsInOnePage } from "../../support/frame-pages";

const suite = browserSuite({ server: {} });
const open = (double: NativeDouble, options?: PageOptions) => suite.open(double, options);
const SHOTS = shotsDir("velk-frame-shots");

const toast = (p: Page, text: string) => p.locator("[data-sonner-toast]", { hasText: text });

async function connectFromForm(p: Page, server: TestServer = suite.server) {
  await p.locator("#serverUrl").fill(`127.0.0.1:${server.port}`);
  await p.getByRole("button", { name: "Connect to Server" }).click();
}

/**
 * Rows that each start signed out, in a window whose bridge's double `double` makes, one after
 * another in one window on a server with an administrator: between rows the server's steering is
 * reset, the window's storage cleared and its double made as new, and each row loads its page anew.
 */
function signedOutRows<R>(name: string, rows: R[], title: (row: R) => string, double: (server: TestServer) => NativeDouble, run: (p: Page, server: TestServer, row: R) => Promise<void>) {
  const doubles = new WeakMap<Page, NativeDouble>();
  rowsInOnePage({ within: (_page, fn) => fn() }, {
    name,
    rows,
    title,
    server: async () => {
      const server = await startServer();
      await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
      return server;
    },
    tidy: async ({ server, p }) => {
      await server.control("reset");
      await p!.evaluate(() => (localStorage.clear(), sessionStorage.clear()));
      Object.assign(doubles.get(p!)!, double(server));
      return true;
    },
    run: async (page, row) => {
      if (!page.p) {
        const made = double(page.server);
        const { page: p, end } = await newPage(suite.browser, made);
        page.ends.push(end);
        doubles.set((page.p = p), made);
      }
      await run(page.p, page.server, row);
    },
  });
}

/** A double whose native side is connected to the server. */
function configured(server: TestServer): NativeDouble {
  const url = `ws://127.0.0.1:${server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  return double;
}

describe("fresh window without a server address", () => {
  it("goes from the server form through the first administrator to the dashboard", async () => {
    const double = newDouble({ db_path: "D:/velk/db", logs_dir: "D:/velk/logs", silent_update: true });
    const p = await open(double);
    await p.goto(`${suite.site.url}/`);
    await p.waitForURL((u) => u.pathname === "/login");
    expect(pathAndQuery(p)).toBe("/login?returnUrl=%2Fdashboard");
    await expect.poll(() => p.getByText("Server Connection").count()).toBe(1);
    expect(await p.getByText("VELK v3.2.8").count()).toBe(1);

    await connectFromForm(p);
    await toast(p, "Connected to server!").waitFor();
    await p.getByText("Create Admin Account", { exact: true }).first().waitFor();

    // The address is saved and the configuration's other values are kept.
    expect(double.config).toEqual({
      server_url: `ws://127.0.0.1:${suite.server.port}/ws`,
      db_path: "D:/velk/db",
      attachments_path: null,
      logs_dir: "D:/velk/logs",
      silent_update: true,
    });

    await p.locator("#adminName").fill("Asha");
    await p.locator("#adminPin").fill("4321");
    await p.locator("#confirmPin").fill("4321");
    await p.getByRole("button", { name: "Create Admin Account" }).click();
    await toast(p, "Admin account created for Asha!").waitFor();

    await p.locator("#pin").fill("4321");
    await saveShot(p, SHOTS, `login-sign-in.png`);
    await p.getByRole("button", { name: "Sign In" }).click();
    await toast(p, "Welcome back, Asha!").waitFor();
    await p.waitForURL((u) => u.pathname === "/dashboard");
    await p.getByRole("heading", { name: "Dashboard" }).waitFor();
    await p.locator('[data-slot="server-connection-indicator"][data-state="connected"]').waitFor();
  });

  it("shows the server's message for a wrong PIN and stays on the login page", async () => {
    await suite.server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await connectFromForm(p);
    await p.locator("#pin").waitFor();
    await p.locator("#pin").fill("9999");
    await p.getByRole("button", { name: "Sign In" }).click();
    await toast(p, "Invalid PIN").waitFor();
    expect(new URL(p.url()).pathname).toBe("/login");
    expect(await p.locator("#pin").inputValue()).toBe("9999");
  });

  signedOutRows(
    "the returnUrl rows in one window",
    [
      ["%2Fbank-payments%3Fyear%3D2025", "/bank-payments?year=2025"],
      ["%2F%2Fevil.example%2Fx", "/dashboard"],
      ["https%3A%2F%2Fevil.example%2F", "/dashboard"],
      ["%2F%5Cevil.example", "/dashboard"],
      ["", "/dashboard"],
    ],
    ([returnUrl, landing]) => `after sign-in with returnUrl=${JSON.stringify(returnUrl)} the window lands on ${landing}`,
    () => newDouble(),
    async (p, server, [returnUrl, landing]) => {
      await p.goto(`${suite.site.url}/login${returnUrl ? `?returnUrl=${returnUrl}` : ""}`);
      await connectFromForm(p, server);
      await p.locator("#pin").fill("1234");
      await p.getByRole("button", { name: "Sign In" }).click();
      await p.waitForURL((u) => u.origin === suite.site.url && u.pathname + u.search === landing);
    },
  );

  it("keeps only digits, at most four, in a PIN field and refuses three digits", async () => {
    await suite.server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await connectFromForm(p);
    const pin = p.locator("#pin");
    await pin.waitFor();
    await pin.pressSequentially("1a2b345");
    expect(await pin.inputValue()).toBe("1234");
    await pin.fill("");
    await pin.pressSequentially("123");
    await pin.press("Enter");
    await toast(p, "Please enter a 4-digit PIN").waitFor();
    // A sign-in with four digits goes out behind anything the Enter on three sent.
    await pin.fill("1234");
    await pin.press("Enter");
    await p.locator('[data-slot="navbar-user"]', { hasText: "Admin" }).waitFor();
    const received = (await suite.server.control("received", { command: "login" })) as { params: { pin: unknown } }[];
    expect(received.map((r) => r.params.pin)).toEqual(["1234"]);
  });

  it("keeps Connect disabled for an address of blanks", async () => {
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#serverUrl").fill("   ");
    expect(await p.getByRole("button", { name: "Connect to Server" }).isDisabled()).toBe(true);
  });
});

describe("a server that misbehaves", () => {
  beforeEach(async () => {
    await suite.server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  });

  it("refusing the connection shows the client's error and leaves the form ready", async () => {
    await suite.server.control("upgrade", { mode: "refuse" });
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#serverUrl").fill(`ws://127.0.0.1:${suite.server.port}`);
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await p.locator("[data-sonner-toast][data-type=error]", { hasText: "Connection closed" }).waitFor();
    await p.getByRole("button", { name: "Connect to Server" }).waitFor();
    expect(new URL(p.url()).pathname).toBe("/login");
  });

  it("stalling the connection can be cancelled without an error toast", async () => {
    await suite.server.control("upgrade", { mode: "hang" });
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#serverUrl").fill(`ws://127.0.0.1:${suite.server.port}`);
    // Every error toast that appears is noted, whether or not it is still shown at the end.
    await p.evaluate(() => {
      const seen: string[] = ((window as unknown as { __errors: string[] }).__errors = []);
      new MutationObserver(() => {
        for (const t of document.querySelectorAll("[data-sonner-toast][data-type=error]")) seen.push(t.textContent ?? "");
      }).observe(document.body, { childList: true, subtree: true, attributes: true });
    });
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await p.getByRole("button", { name: "Cancel" }).click();
    await p.getByRole("button", { name: "Connect to Server" }).waitFor();

    // The form still works once the server behaves; by then the cancelled attempt is long over.
    await suite.server.control("upgrade", { mode: "accept" });
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await p.locator("#pin").waitFor();
    expect(await p.evaluate(() => (window as unknown as { __errors: string[] }).__errors)).toEqual([]);
  });

  it("dropping the connection during sign-in shows the error and keeps the form", async () => {
    const p = await open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await connectFromForm(p);
    await p.locator("#pin").fill("1234");
    await suite.server.control("script", { command: "login", reply: { close: 1011 } });
    await p.getByRole("button", { name: "Sign In" }).click();
    await toast(p, "Connection closed").waitFor();
    expect(new URL(p.url()).pathname).toBe("/login");
    expect(await p.getByRole("button", { name: "Sign In" }).isEnabled()).toBe(true);
  });
});

describe("configured server address", () => {
  beforeEach(async () => {
    await suite.server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  });

  it("auto-connects once the native side is connected and shows the sign-in form", async () => {
    const url = `ws://127.0.0.1:${suite.server.port}/ws`;
    const double = newDouble({ server_url: url });
    double.native = { connected: true, url, error: null };
    const p = await open(double);
    await p.goto(`${suite.site.url}/`);
    await p.waitForURL((u) => u.pathname === "/login");
    expect(pathAndQuery(p)).toBe("/login?returnUrl=%2Fdashboard");
    await p.locator("#pin").waitFor();
    await p.locator('[data-slot="server-connection-indicator"][data-state="connected"]').waitFor();
    // Only the status questions of the gate, then the page connection.
    expect(double.calls.filter((c) => c.cmd === "save_app_config")).toHaveLength(0);
  });

  it("a refused administrator check shows the refusal and the address it was made on, ready to connect again", async () => {
    const url = `ws://127.0.0.1:${suite.server.port}/ws`;
    const double = newDouble({ server_url: url });
    double.native = { connected: true, url, error: null };
    suite.server.script("check_admin", { error: "Database is busy" }, { times: 1 });
    const p = await open(double);
    await p.goto(`${suite.site.url}/login`);
    await toast(p, "Database is busy").waitFor();
    await p.getByText("Server Connection").waitFor();
    expect(await p.locator("#serverUrl").inputValue()).toBe(url);
    await saveShot(p, SHOTS, "login-check-admin-refused.png");
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await p.locator("#pin").waitFor();
  });

  it("an empty configured address is an address: the page asks the native side and tries it", async () => {
    const double = newDouble({ server_url: "" });
    double.native = { connected: true, url: "", error: null };
    const p = await open(double);
    await p.goto(`${suite.site.url}/login`);
    await toast(p, "Server connected but WebSocket handshake failed.").waitFor();
    await p.getByText("Server Connection").waitFor();
    expect(await p.locator("#serverUrl").inputValue()).toBe("");
    // The gate asked once and the login page twice (its poll, then once more).
    expect(double.calls.filter((c) => c.cmd === "get_server_connection_status")).toHaveLength(3);
  });

  it("a reload on a protected page with a stored session shows that page", async () => {
    const url = `ws://127.0.0.1:${suite.server.port}/ws`;
    const double = newDouble({ server_url: url });
    double.native = { connected: true, url, error: null };
    const p = await open(double);
    await p.goto(`${suite.site.url}/login?returnUrl=%2Fbank-receipts`);
    await p.locator("#pin").fill("1234");
    await p.getByRole("button", { name: "Sign In" }).click();
    await p.waitForURL((u) => u.pathname === "/bank-receipts");
    await p.reload();
    await p.getByRole("heading", { name: "Bank Receipts" }).waitFor();
    expect(new URL(p.url()).pathname).toBe("/bank-receipts");
  });

  it("a start on \"/\" with a stored session reaches the dashboard without the guard's spinner, the badge mounted once", { retry: 0 }, async () => {
    const url = `ws://127.0.0.1:${suite.server.port}/ws`;
    const double = newDouble({ server_url: url });
    double.native = { connected: true, url, error: null };
    const p = await open(double);
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#pin").fill("1234");
    await p.getByRole("button", { name: "Sign In" }).click();
    await p.waitForURL((u) => u.pathname === "/dashboard");

    // Count what is added to the document from the first script on, in a fresh load of "/".
    await p.context().addInitScript(() => {
      const seen = { spinner: 0, badge: 0 };
      (window as unknown as { __seen: typeof seen }).__seen = seen;
      new MutationObserver((records) => {
        for (const r of records) {
          for (const n of r.addedNodes) {
            if (!(n instanceof Element)) continue;
            if (n.matches('[data-slot="guard-spinner"]') || n.querySelector('[data-slot="guard-spinner"]')) seen.spinner += 1;
            if (n.matches('[data-slot="server-connection-indicator"]') || n.querySelector('[data-slot="server-connection-indicator"]')) seen.badge += 1;
          }
        }
      }).observe(document, { childList: true, subtree: true });
    });
    await p.goto(`${suite.site.url}/`);
    await p.waitForURL((u) => u.pathname === "/dashboard");
    await p.getByRole("heading", { name: "Dashboard" }).waitFor();
    await receivedSoFar(suite.server);
    expect(await p.evaluate(() => (window as unknown as { __seen: unknown }).__seen)).toEqual({ spinner: 0, badge: 1 });
  });

  signedOutRows(
    "the full loads in one window",
    [
      ["/transactions", "/login?returnUrl=%2Ftransactions"],
      ["/admin/settings/", "/login?returnUrl=%2Fadmin%2Fsettings%2F"],
      ["/no-such-page", "/login?returnUrl=%2Fdashboard"],
      ["/m-upload", "/m-upload"],
      ["/m-upload.html?sessionId=abc", "/m-upload.html?sessionId=abc"],
      ["/m-upload-extra", "/login?returnUrl=%2Fdashboard"],
    ],
    ([start, end]) => `signed out, a full load of ${start} ends at ${end}`,
    configured,
    async (p, _server, [start, end]) => {
      await p.goto(`${suite.site.url}${start}`);
      await p.waitForURL((u) => u.pathname + u.search === end);
      // The page it ends on is drawn: the sign-in form (once connected) or the phone page's card.
      await (end.startsWith("/login") ? p.locator("#pin") : p.locator("h1").first()).waitFor();
      expect(pathAndQuery(p)).toBe(end);
    },
  );
});
