// Bundles the harness page once and serves it, with the exported site's style sheets, from the
// test server under /harness/.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";

import type { TestServer } from "../../support/browser";
import { WEB_OUT } from "../../support/browser";

const WEB_ROOT = fileURLToPath(new URL("../../..", import.meta.url));

let bundle: Promise<string> | null = null;

function bundleHarness(): Promise<string> {
  bundle ??= (async () => {
    const { build } = await import("vite");
    const out = await build({
      configFile: false,
      logLevel: "silent",
      mode: "production",
      oxc: { jsx: { runtime: "automatic", development: false } },
      root: WEB_ROOT,
      resolve: { alias: { "@": WEB_ROOT } },
      define: { "process.env.NODE_ENV": JSON.stringify("production"), "process.env.VELK_APP_VERSION": JSON.stringify("test") },
      build: {
        write: false,
        minify: false,
        lib: { entry: join(WEB_ROOT, "tests/record-table/harness/entry.tsx"), formats: ["iife"], name: "Harness", fileName: () => "harness.js" },
      },
    });
    const result = Array.isArray(out) ? out[0] : out;
    return (result as { output: { code: string }[] }).output[0].code;
  })();
  return bundle;
}

function cssFiles(dir: string): string[] {
  try {
    return readdirSync(dir).flatMap((name) => {
      const path = join(dir, name);
      return statSync(path).isDirectory() ? cssFiles(path) : name.endsWith(".css") ? [path] : [];
    });
  } catch {
    return [];
  }
}

const PAGE_BRIDGE = `window.__logs = [];
window.__VELK__ = {
  invoke(cmd, args) {
    if (cmd === 'log_message') { window.__logs.push(args); return Promise.resolve(null); }
    if (cmd === 'get_updater_info') return Promise.resolve({ version: '3.2.8', platform: 'linux', silentUpdate: false });
    return Promise.reject('Command ' + cmd + ' not found');
  },
  listen() { return Promise.resolve(() => {}); },
};`;

/** Opens the harness, connected to the test server and signed in with `pin`. */
export async function openHarness(browser: Browser, server: TestServer, pin: string): Promise<Page> {
  const code = await bundleHarness();
  const css = cssFiles(join(WEB_OUT, "_next")).map((f) => readFileSync(f, "utf8")).join("\n");
  const html = `<!doctype html><html class="light"><head><meta charset="utf-8"><title>record table tools</title><link rel="stylesheet" href="/harness/site.css"><script>${PAGE_BRIDGE}</script></head><body><div id="root"></div><script src="/harness/harness.js"></script></body></html>`;
  server.registerHttp("GET", "/harness/", async (_req: unknown, res: any, _body: unknown, url: URL) => {
    const [body, type] = url.pathname.endsWith(".js")
      ? [code, "text/javascript"]
      : url.pathname.endsWith(".css")
        ? [css, "text/css"]
        : [html, "text/html"];
    res.writeHead(200, { "Content-Type": type, "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  });
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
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
