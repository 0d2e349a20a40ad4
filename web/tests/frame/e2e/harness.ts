// Chromium with a test double of the native bridge: commands are answered from an in-memory
// configuration and native status held here in the test process.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

import { serveExport } from "./static-server";

export const WEB_OUT = fileURLToPath(new URL("../../../out", import.meta.url));
const TEST_SERVER = new URL("../../../../tests/server/server.mjs", import.meta.url).href;

export interface AppConfig {
  server_url: string | null;
  db_path: string | null;
  attachments_path: string | null;
  logs_dir: string | null;
  silent_update: boolean | null;
}

export interface NativeDouble {
  config: AppConfig;
  native: { connected: boolean; url: string | null; error: string | null };
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
}

export function emptyConfig(): AppConfig {
  return { server_url: null, db_path: null, attachments_path: null, logs_dir: null, silent_update: null };
}

export function newDouble(config: Partial<AppConfig> = {}): NativeDouble {
  return {
    config: { ...emptyConfig(), ...config },
    native: { connected: false, url: null, error: null },
    calls: [],
  };
}

function answer(double: NativeDouble, cmd: string, args: Record<string, unknown>): { value?: unknown; error?: string } {
  double.calls.push({ cmd, args });
  switch (cmd) {
    case "get_app_config":
      return { value: { ...double.config } };
    case "save_app_config": {
      const next: AppConfig = {
        server_url: (args.serverUrl as string | null) ?? null,
        db_path: (args.dbPath as string | null) ?? null,
        attachments_path: (args.attachmentsPath as string | null) ?? null,
        logs_dir: (args.logsDir as string | null) ?? null,
        silent_update: (args.silentUpdate as boolean | undefined) ?? null,
      };
      double.config = next;
      return { value: null };
    }
    case "get_server_connection_status":
      return { value: { ...double.native } };
    case "get_updater_info":
      return { value: { version: "3.2.8", platform: "linux", silentUpdate: false } };
    case "log_message":
      return { value: null };
    default:
      return { error: `unknown command ${cmd}` };
  }
}

const BRIDGE_DOUBLE = `(() => {
  window.__VELK__ = {
    invoke(cmd, args) {
      return window.__velkTestInvoke(cmd, args || {}).then((a) => (a && "error" in a ? Promise.reject(a.error) : a.value));
    },
    listen() { return Promise.resolve(() => {}); },
  };
})();`;

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
}

export async function newPage(
  browser: Browser,
  double: NativeDouble,
  options: { colorScheme?: "light" | "dark"; storage?: Record<string, string> } = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    colorScheme: options.colorScheme ?? "light",
    viewport: { width: 1280, height: 800 },
  });
  await context.exposeBinding("__velkTestInvoke", (_source, cmd: string, args: Record<string, unknown>) =>
    answer(double, cmd, args),
  );
  await context.addInitScript(BRIDGE_DOUBLE);
  if (options.storage) {
    await context.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem("__seeded")) return;
      sessionStorage.setItem("__seeded", "1");
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, options.storage);
  }
  const page = await context.newPage();
  return { context, page };
}

export async function startSite() {
  if (!existsSync(`${WEB_OUT}/index.html`)) throw new Error("web/out is missing: run `npx next build` first");
  return serveExport(WEB_OUT);
}

export interface TestServerHandle {
  port: number;
  control: (name: string, body?: Record<string, unknown>) => Promise<unknown>;
  close: () => Promise<void>;
}

export async function startTestServer(opts: { seed?: boolean } = {}): Promise<TestServerHandle> {
  const mod = (await import(/* @vite-ignore */ TEST_SERVER)) as {
    startTestServer: (o: Record<string, unknown>) => Promise<{
      port: number;
      control: (n: string, b?: unknown) => Promise<unknown>;
      close: () => Promise<void>;
    }>;
  };
  const server = await mod.startTestServer({ port: 0, seed: opts.seed ?? false });
  return {
    port: server.port,
    control: (name, body = {}) => server.control(name, body),
    close: () => server.close(),
  };
}

export function pathAndQuery(page: Page): string {
  const u = new URL(page.url());
  return u.pathname + u.search;
}
