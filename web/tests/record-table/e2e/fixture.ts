// The record table on a bare page served by the test server, signed in as the given user.
import type { Page } from "playwright-core";

import { newDouble, type BrowserSuite, type TestServer } from "../../support/browser";
import { bundleFixture, exportedCss } from "../fixture/bundle.mjs";

export const YEAR = new Date().getFullYear();

const PARTIES = ["Acme Supplies", "City Power", "Office Rent", "Gulf Freight", "Desert Water"];

/** Payments with ids 1..n; slNo = id, amounts growing with the id. */
export function payments(n: number): Record<string, unknown>[] {
  return Array.from({ length: n }, (_, i) => {
    const id = i + 1;
    return {
      id,
      year: YEAR,
      slNo: id,
      pvNo: `PV-${String(id).padStart(4, "0")}`,
      paymentType: ["CHEQUE", "TT", "CASH"][i % 3],
      pvDate: `${YEAR}-01-${String((i % 28) + 1).padStart(2, "0")}`,
      chequeNo: String(100000 + id).padStart(6, "0"),
      bank: "ENBD",
      favoredTo: PARTIES[i % PARTIES.length],
      party: PARTIES[i % PARTIES.length],
      description: `Invoice ${id}`,
      amount: 100 + id * 10.5,
      status: "PENDING",
      bankEntry: "",
      documents: [],
    };
  });
}

/** With `clock`, the page's timers run on a clock the test can pause and move. */
export async function openFixture(suite: BrowserSuite, opts: { records: Record<string, unknown>[]; pin?: string; enableRowSelection?: boolean; saves?: boolean; clock?: boolean; beforeMount?: (p: Page) => Promise<void> }) {
  const server: TestServer = suite.server;
  const [code, css] = await Promise.all([bundleFixture(), Promise.resolve(exportedCss())]);
  server.registerHttp("GET", "/fixture/", async (_req: unknown, res: any, _body: unknown, url: URL) => {
    const isJs = url.pathname.endsWith(".js");
    const body = isJs ? code : `<!doctype html><meta charset="utf-8"><title>table</title><style>${css}</style><body><script src="/fixture/fixture.js"></script></body>`;
    res.writeHead(200, { "Content-Type": isJs ? "text/javascript" : "text/html", "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  });
  await server.control("records", { kind: "BANK_PAYMENT", records: opts.records });
  const p = await suite.open(newDouble());
  if (opts.clock) await p.clock.install();
  await p.goto(`${server.url}/fixture/index.html`);
  await p.waitForFunction(() => (window as any).velkTable !== undefined);
  await p.evaluate(
    async ({ url, pin }) => {
      const { wsClient, api } = (window as any).velkTable;
      await wsClient.connect(url);
      await api.login(pin);
    },
    { url: server.wsUrl, pin: opts.pin ?? "1234" },
  );
  await opts.beforeMount?.(p);
  const records = await p.evaluate(async (year) => (window as any).velkTable.api.getBankPayments(year), YEAR);
  await p.evaluate(({ records, enableRowSelection, saves }) => (window as any).velkTable.mount({ records, enableRowSelection, saves }), {
    records,
    enableRowSelection: opts.enableRowSelection,
    saves: opts.saves,
  });
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

/** Resolves once the page's request behind every earlier one on its connection is answered. */
export const answeredSoFar = (p: Page) => p.evaluate(() => (window as any).velkTable.api.getCurrentUser());

export const pageText = (p: Page) => p.locator('[data-slot="page-text"]').textContent();
export const row = (p: Page, id: number | string) => p.locator(`tr[data-row-id="${id}"]`);
export const header = (p: Page, id: string) => p.locator(`th[data-column-id="${id}"]`);
export const headerIds = (p: Page) => p.locator("thead th").evaluateAll((ths) => ths.map((th) => (th as HTMLElement).dataset.columnId));
