// Opens the harness page on the test server: the pieces bundled once with the exported site's
// style sheet, signed in as the seeded administrator.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";

import { BARE_BRIDGE, WEB_OUT, WEB_ROOT, buildScript, cssFiles, productionReact, serveBarePage } from "../../support/bare-page.mjs";
import { testContext, type TestServer } from "../../support/browser";

let bundle: Promise<string> | null = null;
function bundleHarness(): Promise<string> {
  bundle ??= buildScript({
    ...productionReact(),
    build: { lib: { entry: join(WEB_ROOT, "tests/tally/e2e/harness-entry.tsx"), formats: ["iife"], name: "TallyHarness", fileName: () => "harness.js" } },
  });
  return bundle;
}

function siteStyles(): string {
  return cssFiles(join(WEB_OUT, "_next/static/chunks"))
    .map((f) => readFileSync(f, "utf8"))
    .join("\n");
}

export type Harness = {
  mountPickers(initial?: Record<string, string>): void;
  mountPosting(kind: string, rows: unknown[]): void;
  mountCopy(text: string): void;
  mountNarration(text: string): void;
  api: Record<string, (...args: unknown[]) => Promise<unknown>>;
};

export async function openHarness(browser: Browser, server: TestServer): Promise<Page> {
  const code = await bundleHarness();
  const html = `<!doctype html><html lang="en"><meta charset="utf-8"><title>tally harness</title><style>${siteStyles()}</style><body class="bg-background text-foreground"><script>${BARE_BRIDGE}</script><script src="/harness/harness.js"></script></body></html>`;
  serveBarePage(server, "/harness/", html, new Map([["harness.js", code]]));
  const context = await testContext(browser, { viewport: { width: 1100, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(10_000);
  // The page carries the whole site's style sheet: on a loaded machine it takes a while.
  await page.goto(`${server.url}/harness/index.html`, { timeout: 60_000 });
  await page.waitForFunction(() => (window as unknown as { velk?: unknown }).velk !== undefined);
  await page.evaluate((host) => (window as any).velk.signIn(host), `127.0.0.1:${server.port}`);
  return page;
}
