// Bundles the harness page once and serves it, with the exported site's style sheets, from the
// test server under /harness/.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";

import { BARE_BRIDGE, WEB_OUT, WEB_ROOT, buildScript, cssFiles, productionReact, serveBarePage } from "../../support/bare-page.mjs";
import { testContext, type TestServer } from "../../support/browser";

let bundle: Promise<string> | null = null;

function bundleHarness(): Promise<string> {
  bundle ??= buildScript({
    ...productionReact("test"),
    build: { lib: { entry: join(WEB_ROOT, "tests/record-table/harness/entry.tsx"), formats: ["iife"], name: "Harness", fileName: () => "harness.js" } },
  });
  return bundle;
}

/** Opens the harness, connected to the test server and signed in with `pin`. */
export async function openHarness(browser: Browser, server: TestServer, pin: string): Promise<Page> {
  const code = await bundleHarness();
  const css = cssFiles(join(WEB_OUT, "_next")).map((f) => readFileSync(f, "utf8")).join("\n");
  const html = `<!doctype html><html class="light"><head><meta charset="utf-8"><title>record table tools</title><link rel="stylesheet" href="/harness/site.css"><script>${BARE_BRIDGE}</script></head><body><div id="root"></div><script src="/harness/harness.js"></script></body></html>`;
  serveBarePage(server, "/harness/", html, new Map([["harness.js", code], ["site.css", css]]));
  const context = await testContext(browser, { viewport: { width: 1100, height: 760 } });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${server.url}/harness/index.html`);
  await page.waitForFunction(() => (window as unknown as { harness?: unknown }).harness !== undefined);
  await page.evaluate(
    async ([wsUrl, pin]) => {
      const h = (window as unknown as { harness: { wsClient: { connect(u: string): Promise<void> }; api: { login(p: string): Promise<unknown> } } }).harness;
      await h.wsClient.connect(wsUrl);
      await h.api.login(pin);
    },
    [server.wsUrl, pin],
  );
  return page;
}

export async function mount(page: Page, view: "settings" | "history" | "inputs", props: Record<string, unknown>): Promise<void> {
  await page.evaluate(([v, p]) => (window as unknown as { harness: { mount(v: string, p: unknown): void } }).harness.mount(v as string, p), [view, props] as const);
}

/** Runs `api[name](...args)` of the page's own client, as the page would. */
export function callApi<T = unknown>(page: Page, name: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([n, a]) => (window as unknown as { harness: { api: Record<string, (...x: unknown[]) => Promise<unknown>> } }).harness.api[n as string](...(a as unknown[])),
    [name, args] as const,
  ) as Promise<T>;
}
