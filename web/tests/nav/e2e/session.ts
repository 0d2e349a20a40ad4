// A signed-in window on the working pages: the frame's browser harness plus sign-in helpers.
import { mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";

import { newDouble, newPage, type TestServerHandle } from "../../frame/e2e/harness";

export { launchBrowser, startSite, startTestServer } from "../../frame/e2e/harness";

export const SHOTS = process.env.VELK_SHOTS_DIR ?? join(tmpdir(), "velk-nav-shots");
mkdirSync(SHOTS, { recursive: true });

export const PINS = { Admin: "1234", Clerk: "5678" } as const;

export async function openWindow(
  browser: Browser,
  server: TestServerHandle,
  options: { width?: number; storage?: Record<string, string> } = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const url = `ws://127.0.0.1:${server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const made = await newPage(browser, double, { storage: options.storage });
  if (options.width) await made.page.setViewportSize({ width: options.width, height: 800 });
  return made;
}

export async function signIn(page: Page, siteUrl: string, who: keyof typeof PINS, path = "/login") {
  if (path !== "/login" || !page.url().endsWith("/login")) await page.goto(`${siteUrl}${path}`);
  await page.locator("#pin").fill(PINS[who]);
  await page.getByRole("button", { name: "Sign In" }).click();
  await page.locator('[data-slot="navbar-user"]', { hasText: who }).waitFor();
}

export const toast = (p: Page, text: string) => p.locator("[data-sonner-toast]", { hasText: text });

export const pathOf = (p: Page) => new URL(p.url()).pathname;

export const heading = (p: Page, name: string) => p.getByRole("heading", { name, exact: true });

export const row = (p: Page, actionId: string) => p.locator(`[data-slot="shortcut-row"][data-action="${actionId}"]`);

export const bindingButton = (p: Page, actionId: string) => row(p, actionId).locator('[data-slot="shortcut-binding"]');

// A screenshot once the sign-in toasts have gone, so the bar is not covered.
export async function shot(p: Page, name: string) {
  await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });
  await p.screenshot({ path: join(SHOTS, name) });
}
