// Opens the harness page on the test server: the pieces bundled once with the exported site's
// style sheet, signed in as the seeded administrator.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";

import { WEB_OUT, type TestServer } from "../../support/browser";

const WEB_ROOT = fileURLToPath(new URL("../../..", import.meta.url));

let bundle: Promise<string> | null = null;
function bundleHarness(): Promise<string> {
  bundle ??= (async () => {
    const { build } = await import("vite");
    const out = await build({
      configFile: false,
      mode: "production",
      oxc: { jsx: { runtime: "automatic", development: false } },
      logLevel: "silent",
      root: WEB_ROOT,
      resolve: { alias: { "@": WEB_ROOT } },
      define: { "process.env.NODE_ENV": JSON.stringify("production") },
      build: {
        write: false,
        minify: false,
        lib: { entry: join(WEB_ROOT, "tests/tally/e2e/harness-entry.tsx"), formats: ["iife"], name: "TallyHarness", fileName: () => "harness.js" },
      },
    });
    const result = (Array.isArray(out) ? out[0] : out) as { output: { code: string }[] };
    return result.output[0].code;
  })();
  return bundle;
}

function siteStyles(): string {
  const dir = join(WEB_OUT, "_next/static/chunks");
  return readdirSync(dir)
    .filter((f) => f.endsWith(".css"))
    .map((f) => readFileSync(join(dir, f), "utf8"))
    .join("\n");
}

const BRIDGE = `window.__VELK__ = {
  invoke(cmd, args) {
    if (cmd === 'log_message') { (window.__logs ||= []).push(args); return Promise.resolve(null); }
    if (cmd === 'get_updater_info') return Promise.resolve({ version: '3.2.8', platform: 'linux', silentUpdate: false });
    return Promise.reject('Command ' + cmd + ' not found');
  },
  listen() { return Promise.resolve(() => {}); },
};`;

export type Harness = {
  mountPickers(): void;
  mountPosting(kind: string, rows: unknown[]): void;
  mountCopy(text: string): void;
  api: Record<string, (...args: unknown[]) => Promise<unknown>>;
};

export async function openHarness(browser: Browser, server: TestServer): Promise<Page> {
  const code = await bundleHarness();
  const html = `<!doctype html><html lang="en"><meta charset="utf-8"><title>tally harness</title><style>${siteStyles()}</style><body class="bg-background text-foreground"><script>${BRIDGE}</script><script src="/harness/harness.js"></script></body></html>`;
  server.registerHttp("GET", "/harness/", async (_req: unknown, res: any, _body: unknown, url: URL) => {
    const isJs = url.pathname.endsWith(".js");
    const body = isJs ? code : html;
    res.writeHead(200, { "Content-Type": isJs ? "text/javascript" : "text/html", "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  });
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  const page = await context.newPage();
  page.setDefaultTimeout(10_000);
  await page.goto(`${server.url}/harness/index.html`);
  await page.waitForFunction(() => (window as unknown as { velk?: unknown }).velk !== undefined);
  await page.evaluate((host) => (window as any).velk.signIn(host), `127.0.0.1:${server.port}`);
  return page;
}
