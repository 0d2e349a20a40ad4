// A signed-in window on the working pages: the shared browser suite plus sign-in helpers.
import { join } from "node:path";
import type { Page } from "playwright-core";

import { newDouble, shotsDir, type BrowserSuite, type PageOptions } from "../../support/browser";

export const SHOTS = shotsDir("velk-nav-shots");

export const PINS = { Admin: "1234", Clerk: "5678" } as const;

/** A window whose native side is connected to the suite's test server. */
export async function openWindow(suite: BrowserSuite, options: Pick<PageOptions, "width" | "storage"> = {}): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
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
