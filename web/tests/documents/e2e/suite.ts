// The hooks of a file of document tests: one Chromium, a fresh signed-in test server per test
// with the harness on it, and helpers to put records and stored files on that server.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import { KINDS } from "../../../../tests/server/records/kinds.mjs";
import { eachTestOwn, launchBrowser, ownOfTest, startServer, takeContext, type TestServer } from "../../support/browser";
import { installHarness, openHarness } from "./harness.mjs";

export interface DocsSuite {
  readonly browser: Browser;
  readonly server: TestServer;
  readonly page: Page;
  newContext(options?: Parameters<Browser["newContext"]>[0]): Promise<BrowserContext>;
}

/** Each test has its own server and page, so a file's tests may run side by side. */
export function docsSuite(): DocsSuite {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  eachTestOwn(async (own) => {
    const server = await startServer({ seed: true });
    own.server = server;
    await installHarness(server);
    // The tiles follow the kinds' document types, without the demonstration's naming formats.
    (server as unknown as { documentConfigs: Map<string, unknown> }).documentConfigs.clear();
    baseline.set(server, new Set(((await server.control("files")) as Array<{ name: string }>).map((f) => f.name)));
    const opened = await openHarness(browser!, server, { take: takeContext });
    own.contexts.push(opened.end);
    own.page = opened.page;
  });
  return {
    get browser() {
      return browser!;
    },
    get server() {
      return ownOfTest("server", "the test server");
    },
    get page() {
      return ownOfTest("page", "the page");
    },
    async newContext(options) {
      const c = await browser!.newContext(options);
      ownOfTest("contexts", "a test").push(c);
      return c;
    },
  };
}

type Store = {
  records: Map<string, Map<number, Record<string, unknown>>>;
  recordStore: { insert: (k: unknown, fields: Record<string, unknown>) => Record<string, unknown> };
  storeFile: (name: string, data: Uint8Array) => string;
};

// The demonstration's own files, left out of what a test sees as uploaded.
const baseline = new WeakMap<TestServer, Set<string>>();

/** Resolves once the server has every request the harness page sent before it. */
export const sentSoFar = (page: Page) => page.evaluate(() => (window as unknown as { velk: { api: { getCurrentUser(): Promise<unknown> } } }).velk.api.getCurrentUser());

/** A bank payment on the server; answers the record as the server made it. */
export function addPayment(server: TestServer, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return (server as unknown as Store).recordStore.insert(KINDS.BANK_PAYMENT, {
    year: new Date().getFullYear(),
    pvDate: "2026-03-04",
    party: "Acme Supplies",
    amount: 1250.5,
    documents: [],
    ...fields,
  });
}

export function paymentOf(server: TestServer, id: unknown): Record<string, unknown> {
  return (server as unknown as Store).records.get("BANK_PAYMENT")!.get(Number(id))!;
}

export function storeFile(server: TestServer, name: string, data: Uint8Array): string {
  return (server as unknown as Store).storeFile(name, data);
}

export async function files(server: TestServer): Promise<Array<{ name: string; originalName: string; size: number }>> {
  const seeded = baseline.get(server) ?? new Set<string>();
  return ((await server.control("files")) as Array<{ name: string; originalName: string; size: number }>).filter((f) => !seeded.has(f.name));
}

export const calls = (page: Page, name?: string): Promise<Array<[string, unknown]>> =>
  page.evaluate((n) => (window as any).velk.calls.filter(([c]: [string]) => n === undefined || c === n), name);
