// An administration page in a signed-in window against the suite's test server.
import type { Page } from "playwright-core";

import { openSignedIn, PINS, receivedSoFar } from "../../nav/e2e/session";
import { saveShot, shotsDir, type BrowserSuite } from "../../support/browser";

export { toast, heading } from "../../nav/e2e/session";

export const SHOTS = shotsDir("velk-admin-shots");

// The administration pages are tested after signing in, which the navigation tests cover.
export function openAs(suite: BrowserSuite, who: keyof typeof PINS, path: string): Promise<Page> {
  return openSignedIn(suite, who, path);
}

/** Names of the commands the server received, in order. */
export const receivedCommands = (suite: BrowserSuite): string[] =>
  suite.server.received().map((r) => String(r.command));

/** The same, once the server has what the page set off so far: for what must not have been sent. */
export const sentSoFar = (suite: BrowserSuite): Promise<string[]> => receivedSoFar(suite.server);

export async function shot(p: Page, name: string) {
  await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 }).catch(() => {});
  await saveShot(p, SHOTS, `${name}`, { fullPage: true });
}
