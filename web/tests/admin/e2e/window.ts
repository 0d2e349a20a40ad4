// An administration page in a signed-in window against the suite's test server.
import type { Page } from "playwright-core";

import { openWindow, signIn, PINS } from "../../nav/e2e/session";
import { shotsDir, type BrowserSuite } from "../../support/browser";

export { toast, heading } from "../../nav/e2e/session";

export const SHOTS = shotsDir("velk-admin-shots");

export async function openAs(suite: BrowserSuite, who: keyof typeof PINS, path: string): Promise<Page> {
  const p = await openWindow(suite);
  await signIn(p, suite.site.url, who, path);
  return p;
}

/** Names of the commands the server received, in order. */
export const receivedCommands = (suite: BrowserSuite): string[] =>
  suite.server.received().map((r) => String(r.command));

export async function shot(p: Page, name: string) {
  await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 }).catch(() => {});
  await p.screenshot({ path: `${SHOTS}/${name}`, fullPage: true });
}
