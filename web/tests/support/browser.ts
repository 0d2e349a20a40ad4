// What the web tests share around a real browser: Debian's chromium through playwright-core,
// the test server in process, the exported pages on a static server, a test double of the
// native bridge, the client bundled into a bare page, and the hooks that start and stop them.
import { AsyncLocalStorage } from "node:async_hooks";
import { existsSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, aroundEach, beforeAll, expect as globalExpect, type ExpectStatic } from "vitest";

import type { AppConfig, ConnectionStatus } from "@/lib/api/types/native";

import { startTestServer, type TestServer } from "../../../tests/server/server.mjs";
import { BARE_BRIDGE, WEB_OUT, serveBarePage } from "./bare-page.mjs";
import { bundleClient, launchChromium } from "./chromium.mjs";
import { serveExport } from "./static-server";

export type { TestServer };

export { WEB_OUT };

export { CHROMIUM_ARGS, bundleClient } from "./chromium.mjs";

export function launchBrowser(): Promise<Browser> {
  return launchChromium();
}

/** The test server in this process on a free loopback port; steer it with `control` or its methods. */
export function startServer(opts: { seed?: boolean } & Record<string, unknown> = {}): Promise<TestServer> {
  return startTestServer({ host: "127.0.0.1", port: 0, ...opts });
}

/** The static export (web/out) served as the native layer resolves its paths. */
export function startSite(): Promise<Site> {
  if (!existsSync(`${WEB_OUT}/index.html`)) throw new Error("web/out is missing: run `npx next build` first");
  return serveExport(WEB_OUT);
}

export interface Site {
  url: string;
  close: () => Promise<void>;
}

/** Where screenshots to look at go: $VELK_SHOTS_DIR, else a folder of the system's temporary one. */
export function shotsDir(name: string): string {
  const dir = process.env.VELK_SHOTS_DIR ?? join(tmpdir(), name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

/**
 * A screenshot to look at, taken only when asked for with $VELK_SHOTS_DIR: no test checks these,
 * and taking them costs every run time.
 */
export async function saveShot(target: { screenshot(o: { path: string; fullPage?: boolean }): Promise<unknown> }, dir: string, name: string, options: { fullPage?: boolean } = {}) {
  if (!process.env.VELK_SHOTS_DIR) return;
  await target.screenshot({ path: join(dir, name), ...options });
}

export function pathAndQuery(page: Page): string {
  const u = new URL(page.url());
  return u.pathname + u.search;
}

/**
 * Runs the page's clock on a second at a time, up to `ms`, until `reached` holds. Its time also
 * flows on its own, so on a busy machine what the test waits for may fall early in one long jump,
 * whose rest would then run out the toast that tells of it.
 */
export async function runClockUntil(p: Page, ms: number, reached: () => boolean | Promise<boolean>): Promise<boolean> {
  for (let ran = 0; ran < ms; ran += 1000) {
    if (await reached()) return true;
    await p.clock.runFor(Math.min(1000, ms - ran));
  }
  return reached();
}

/**
 * How far a test runs the page's clock for a write's 30 s wait to run out. The wait counts from
 * when the page sees the request's bytes leave its socket's worker, which on a busy machine may be
 * some seconds of a clock run in one-second jumps after the request was sent.
 */
export const PAST_WRITE_WAIT_MS = 60_000;

/**
 * Runs the page's clock until its connection is signed in again: the page says so and `signedIn`
 * (the server's side) holds. The clock runs only while the page waits between tries. A try under
 * way (its socket opening, its "auth" unanswered) finishes in real time: a clock run on meanwhile
 * runs out the try's own time-outs, the page gives up a try the server has signed in, and its next
 * try waits on a clock no one runs any more. Only a try stuck for long has its time-outs run.
 */
export async function runClockUntilSignedIn(p: Page, ms: number, signedIn: () => boolean | Promise<boolean>) {
  const indicator = p.locator('[data-slot="server-connection-indicator"]');
  const STUCK_MS = 15_000;
  let ran = 0;
  let underWaySince: number | null = null;
  for (;;) {
    const [state, pageSignedIn] = await Promise.all([indicator.getAttribute("data-state"), indicator.getAttribute("data-signed-in")]);
    if (pageSignedIn === "true" && (await signedIn())) return;
    const waiting = state === "reconnecting" || state === "disconnected";
    if (!waiting) underWaySince ??= Date.now();
    else underWaySince = null;
    if (waiting || Date.now() - underWaySince! > STUCK_MS) {
      if (ran >= ms) throw new Error(`not signed in again after ${ms / 1000} s of the page's time (the page's connection: ${state})`);
      await p.clock.runFor(1000);
      ran += 1000;
      underWaySince = null;
    } else await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// ---- the native bridge's double: commands answered from a configuration held in the test ----

export type { AppConfig };

export interface NativeDouble {
  config: AppConfig;
  native: ConnectionStatus;
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** Commands answered with this error text while they are listed here. */
  refuse?: Record<string, string>;
  /** Commands the test answers itself: the value (or a promise of it); a throw is the error text. */
  commands?: Record<string, (args: Record<string, unknown>) => unknown>;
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

const UPDATER_INFO = { version: "3.2.8", platform: "linux", silentUpdate: false };

async function answer(
  double: NativeDouble,
  cmd: string,
  args: Record<string, unknown>,
): Promise<{ value?: unknown; error?: string }> {
  double.calls.push({ cmd, args });
  const refused = double.refuse?.[cmd];
  if (refused !== undefined) return { error: refused };
  const own = double.commands?.[cmd];
  if (own) {
    try {
      return { value: (await own(args)) ?? null };
    } catch (err) {
      return { error: err instanceof Error ? err.message : String(err) };
    }
  }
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
      return { value: UPDATER_INFO };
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

export interface PageOptions {
  colorScheme?: "light" | "dark";
  storage?: Record<string, string>;
  width?: number;
  /** The zone the page's clock runs in, e.g. "America/New_York". */
  timezoneId?: string;
}

// ---- contexts reset between tests instead of closed ----------------------------------------

/** What a test ends a context with: closing it, or handing a reset one back to its browser. */
export interface Closable {
  close(): Promise<unknown>;
}

// Playwright's own test runner hands a browser's one reusable context from test to test, reset
// (pages back to about:blank, storage, cookies, clock, bindings, init scripts and routes gone);
// these are the internal calls it makes for that. A new context starts new renderer processes
// that parse and compile the whole app again: a signed-in window costs about 11 processor-seconds
// in a new context and about 4 in a reset one, and the page tests are bound by that.
interface ReusingBrowser {
  _newContextForReuse(options: BrowserContextOptions): Promise<BrowserContext>;
  _disconnectFromReusedContext(reason: string): Promise<void>;
}
type BrowserContextOptions = NonNullable<Parameters<Browser["newContext"]>[0]>;
const reusedTaken = new WeakSet<Browser>();
// A browser has one reusable context, and a test may want several windows, or run beside others:
// the others come from browsers launched beside the file's own, kept until it closes.
const spares = new WeakMap<Browser, Browser[]>();
const MAX_SPARES = 3;

// What a reset leaves as the test set it: a context where one of these ran is closed instead.
const NOT_RESET = ["grantPermissions", "setGeolocation", "setOffline", "setExtraHTTPHeaders", "setHTTPCredentials"] as const;

const canReuse = (b: Browser) => typeof (b as unknown as Partial<ReusingBrowser>)._newContextForReuse === "function";

/**
 * The first of the file's browsers whose reusable context is free, one more launched if none is,
 * taken for the caller.
 */
async function takeBrowser(browser: Browser): Promise<Browser | null> {
  if (!canReuse(browser)) return null;
  let more = spares.get(browser);
  if (!more) {
    more = [];
    spares.set(browser, more);
    const launched = more;
    browser.on("disconnected", () => void Promise.all(launched.splice(0).map((b) => b.close())));
  }
  const free = [browser, ...more].find((b) => !reusedTaken.has(b));
  if (free) {
    reusedTaken.add(free);
    return free;
  }
  if (more.length >= MAX_SPARES || !browser.isConnected()) return null;
  const spare = await launchBrowser();
  if (!browser.isConnected()) {
    await spare.close();
    return null;
  }
  reusedTaken.add(spare);
  more.push(spare);
  return spare;
}

/**
 * A context for one test and how to end it: a reusable one of the file's browsers, reset, else a
 * new one. Either is as new to the test.
 */
export async function takeContext(browser: Browser, options: BrowserContextOptions): Promise<{ context: BrowserContext; end: Closable }> {
  const owner = await takeBrowser(browser);
  if (!owner) {
    const context = await browser.newContext(options);
    return { context, end: context };
  }
  const reusing = owner as unknown as ReusingBrowser;
  let context: BrowserContext;
  try {
    context = await reusing._newContextForReuse(options);
  } catch (err) {
    reusedTaken.delete(owner);
    throw err;
  }
  let changed = false;
  for (const name of NOT_RESET) {
    const own = context[name].bind(context) as (...args: unknown[]) => Promise<void>;
    (context as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      changed = true;
      return own(...args);
    };
  }
  const end = {
    async close() {
      try {
        // Off the app first, so that its timers and socket stop with the test's server.
        const left = await Promise.all(context.pages().map((p) => p.goto("about:blank", { timeout: 5_000 }).then(() => true, () => false)));
        if (changed || left.includes(false)) await context.close();
        else await reusing._disconnectFromReusedContext("the test is over");
      } finally {
        reusedTaken.delete(owner);
      }
    },
  };
  return { context, end };
}

/**
 * A context for the running test, ended with it (see takeContext); outside a test, a new one the
 * caller closes.
 */
export async function testContext(browser: Browser, options: BrowserContextOptions): Promise<BrowserContext> {
  const own = testsHere.getStore();
  if (!own) return browser.newContext(options);
  const { context, end } = await takeContext(browser, options);
  own.contexts.push(end);
  return context;
}

/** A page of a context of its own whose bridge is the double; `storage` is put in localStorage once. */
export async function newPage(
  browser: Browser,
  double: NativeDouble,
  options: PageOptions = {},
): Promise<{ page: Page; end: Closable }> {
  const { context, end } = await takeContext(browser, {
    colorScheme: options.colorScheme ?? "light",
    viewport: { width: options.width ?? 1280, height: 800 },
    timezoneId: options.timezoneId,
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
  const page = context.pages()[0] ?? (await context.newPage());
  return { page, end };
}

// ---- the hooks of a file of browser tests --------------------------------------------------

/** What one test has: its pages' contexts, its test server and page where its suite makes them. */
export interface Own {
  expect: ExpectStatic;
  /** The contexts its pages are in, ended after it. */
  contexts: Closable[];
  server?: TestServer;
  page?: Page;
}
// What belongs to the test whose code is running, as tests of a file may run side by side.
const testsHere = new AsyncLocalStorage<Own>();

/**
 * Gives each test of the file its own set-up, made by `setUp` (in the test's own context, so what
 * it starts answers for that test) and closed after the test: its contexts, then its server.
 */
export function eachTestOwn(setUp: (own: Own) => Promise<void>) {
  aroundEach(async (runTest, context) => {
    const own: Own = { contexts: [], expect: context.expect };
    try {
      await testsHere.run(own, async () => {
        await setUp(own);
        await runTest();
      });
    } finally {
      for (const c of own.contexts.splice(0)) await c.close();
      await own.server?.close();
    }
  });
}

/** The running test's own set-up; `what` names the part asked for, for the error outside a test. */
export function ownOfTest<K extends keyof Own>(key: K, what: string): NonNullable<Own[K]> {
  const value = testsHere.getStore()?.[key];
  if (value === undefined || value === null) throw new Error(`${what} is not started here`);
  return value as NonNullable<Own[K]>;
}

/**
 * vitest's `expect` for the test whose code is running: the global one knows only the test
 * started last, so its polls fail in tests that run side by side. Helpers shared by such tests
 * take this one.
 */
export const expect: ExpectStatic = new Proxy(globalExpect, {
  apply: (target, self, args: Parameters<ExpectStatic>) => (testsHere.getStore()?.expect ?? target).apply(self, args),
  get: (target, key) => Reflect.get(testsHere.getStore()?.expect ?? target, key),
});

export interface BrowserSuite {
  readonly browser: Browser;
  readonly site: Site;
  /** The test's own server (with `server` given to browserSuite). */
  readonly server: TestServer;
  /** A page with the bridge double, closed after the test. */
  open(double: NativeDouble, options?: PageOptions): Promise<Page>;
}

/**
 * One browser and the exported site for the file; for each test a fresh test server when `server`
 * is given, and the pages it opens, closed after it. What a test has is its own even while other
 * tests of the file run beside it (`describe.concurrent`): `server` and `open` answer for the
 * test whose code asks.
 */
export function browserSuite(options: { server?: { seed?: boolean; notifications?: boolean } } = {}): BrowserSuite {
  let browser: Browser | undefined;
  let site: Site | undefined;

  beforeAll(async () => {
    browser = await launchBrowser();
    site = await startSite();
  });
  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });
  eachTestOwn(async (own) => {
    if (!options.server) return;
    const { notifications, ...rest } = options.server;
    own.server = await startServer(rest);
    // Only the tests about the seed's waiting notices keep them.
    if (!notifications) noticesRead(own.server);
  });

  const need = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`${what} is not started here`);
    return value;
  };
  return {
    get browser() {
      return need(browser, "the browser");
    },
    get site() {
      return need(site, "the site");
    },
    get server() {
      return ownOfTest("server", "the test server");
    },
    async open(double, pageOptions) {
      const contexts = ownOfTest("contexts", "a test");
      const { page, end } = await newPage(need(browser, "the browser"), double, pageOptions);
      contexts.push(end);
      return page;
    },
  };
}

/**
 * One browser, the site and one test server, made by `start`, for every test of the file: for
 * tables whose rows each work on records of their own, so that no row pays for a server (and its
 * books) of its own.
 */
export function sharedServerSuite(start: () => Promise<TestServer>): BrowserSuite {
  const base = browserSuite();
  let server: TestServer | undefined;
  beforeAll(async () => {
    server = await start();
  });
  afterAll(async () => {
    await server?.close();
  });
  return suiteOn(base, () => {
    if (!server) throw new Error("the test server is not started");
    return server;
  });
}

/** A suite on `base`'s browser and site whose server, and where given its pages, come from elsewhere. */
export function suiteOn(base: BrowserSuite, server: () => TestServer, open: BrowserSuite["open"] = (double, options) => base.open(double, options)): BrowserSuite {
  return {
    get browser() {
      return base.browser;
    },
    get site() {
      return base.site;
    },
    get server() {
      return server();
    },
    open,
  };
}

/** The seed's waiting notices marked read by every user: else each sign-in shows them as a toast over the top bar. */
export function noticesRead(server: TestServer): TestServer {
  for (const n of server.pendingNotifications) for (const id of server.users.keys()) n.readBy.add(id);
  return server;
}

// ---- the client bundled into a bare page, served by the test server ------------------------

/** Opens "/page/index.html" of the server: the bare page with the bundle, once `window.velk` is there. */
export async function openClientPage(browser: Browser, server: TestServer): Promise<Page> {
  const code = await bundleClient();
  const html = `<!doctype html><meta charset="utf-8"><title>velk test page</title><script>${BARE_BRIDGE}</script><script src="/page/client.js"></script>`;
  serveBarePage(server, "/page/", html, new Map([["client.js", code]]));
  const page = await browser.newPage();
  await page.goto(`${server.url}/page/index.html`);
  await page.waitForFunction(() => (window as unknown as { velk?: unknown }).velk !== undefined);
  return page;
}
