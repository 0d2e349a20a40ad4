// A signed-in window on the working pages: the shared browser suite plus sign-in helpers.
import { randomBytes } from "node:crypto";
import type { Page } from "playwright-core";
import { STORAGE_KEYS } from "@/lib/constants";

import { expect, newDouble, saveShot, shotsDir, type BrowserSuite, type PageOptions, type TestServer } from "../../support/browser";

export const SHOTS = shotsDir("velk-nav-shots");

export const PINS = { Admin: "1234", Clerk: "5678" } as const;

type WindowOptions = Pick<PageOptions, "width" | "storage" | "timezoneId"> & {
  /** Playwright's clock installed before the page loads, for a test that moves time on (or starts it elsewhere). */
  clock?: boolean | { time: number };
};

const serverUrl = (suite: BrowserSuite) => `ws://127.0.0.1:${suite.server.port}/ws`;

/** A window whose native side is connected to the suite's test server. */
export async function openWindow(suite: BrowserSuite, options: WindowOptions = {}): Promise<Page> {
  const url = serverUrl(suite);
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  return suite.open(double, options);
}

export async function signIn(page: Page, siteUrl: string, who: keyof typeof PINS, path = "/login") {
  if (path !== "/login" || !page.url().endsWith("/login")) await page.goto(`${siteUrl}${path}`);
  await page.locator("#pin").fill(PINS[who]);
  await page.getByRole("button", { name: "Sign In" }).click();
  await page.locator('[data-slot="navbar-user"]', { hasText: who }).waitFor();
}

/**
 * A window on `path` that is already signed in as `who`: the server holds a session whose token
 * the window's storage keeps, as after an earlier sign-in, so the page resumes it on connecting.
 * For tests of what comes after signing in; the sign-in form itself is tested through signIn.
 */
export async function openSignedIn(suite: BrowserSuite, who: keyof typeof PINS, path: string, options: WindowOptions = {}): Promise<Page> {
  const user = [...suite.server.users.values()].find((u) => u.name === who);
  if (!user) throw new Error(`no user ${who}`);
  const token = randomBytes(24).toString("hex");
  suite.server.sessions.set(token, user.id);
  const session = JSON.stringify({ token, url: serverUrl(suite) });
  const page = await openWindow(suite, { ...options, storage: { ...options.storage, [STORAGE_KEYS.SESSION]: session } });
  if (options.clock) await page.clock.install(options.clock === true ? {} : options.clock);
  await page.goto(`${suite.site.url}${path}`);
  await page.locator('[data-slot="navbar-user"]', { hasText: who }).waitFor();
  return page;
}

export const toast = (p: Page, text: string) => p.locator("[data-sonner-toast]", { hasText: text });

// Every toast the page shows from now on, in every wording it takes, noted by the page itself: a
// toast that goes after a few seconds (of a clock the test may run on) may be gone before a busy
// test looks for it.
export const noteToasts = (p: Page) =>
  p.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    const note = () => {
      for (const t of document.querySelectorAll("[data-sonner-toast]")) if (t.textContent && !seen.includes(t.textContent)) seen.push(t.textContent);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
export const toastsSoFar = (p: Page): Promise<string[]> => p.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);

export const pathOf = (p: Page) => new URL(p.url()).pathname;

export const heading = (p: Page, name: string) => p.getByRole("heading", { name, exact: true });

export const row = (p: Page, actionId: string) => p.locator(`[data-slot="shortcut-row"][data-action="${actionId}"]`);

export const bindingButton = (p: Page, actionId: string) => row(p, actionId).locator('[data-slot="shortcut-binding"]');

// A screenshot once the sign-in toasts have gone, so the bar is not covered.
export async function shot(p: Page, name: string) {
  await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });
  await saveShot(p, SHOTS, name);
}

/**
 * What the server received once a signed-in page has sent all it set off so far: a push makes the
 * page read its inbox again, and that request comes behind the earlier ones on the connection.
 */
export async function receivedSoFar(server: TestServer): Promise<string[]> {
  const reads = () => server.received({ command: "get_action_items" }).length;
  const before = reads();
  server.push("ACTION_ITEMS_CHANGED", {});
  await expect.poll(reads).toBeGreaterThan(before);
  return server.received().map((r) => String(r.command));
}

/** The page connections' "auth" requests so far: taken before a drop, for connectedAgain. */
export const authsSoFar = (server: TestServer) => server.received({ command: "auth" }).length;

/**
 * Waits until a page whose connection dropped has connected again and taken in its "auth" answer
 * (the push read by receivedSoFar comes behind it on the socket), its clock, when the test installed
 * one, run to the next try. A test that jumps the clock while that "auth" is out times it out.
 */
export async function connectedAgain(p: Page, server: TestServer, authsBefore: number, { clock = true } = {}) {
  if (clock) await p.clock.runFor(2_000);
  await expect.poll(() => authsSoFar(server)).toBeGreaterThan(authsBefore);
  await receivedSoFar(server);
}

/**
 * Notes every key pressed from now on, and whether a shortcut took it (the dispatcher prevents a
 * key's default when it does), read once the key's whole dispatch is over.
 */
export async function watchKeys(p: Page) {
  await p.evaluate(() => {
    const w = window as unknown as { __keys: string[] };
    w.__keys = [];
    window.addEventListener("keydown", (e) => setTimeout(() => w.__keys.push(`${e.code}${e.defaultPrevented ? " taken" : ""}`)), true);
  });
}

/** The keys noted since watchKeys, once `count` of them are in; " taken" marks a shortcut's. */
export async function keysSeen(p: Page, count: number): Promise<string[]> {
  const seen = () => p.evaluate(() => (window as unknown as { __keys: string[] }).__keys);
  await expect.poll(async () => (await seen()).length).toBeGreaterThanOrEqual(count);
  return seen();
}
