// The payments page beside the bare record table, in Chromium against the test server with
// 10,000 payments of this year: navigation to the first rows shown (the page: its loads, layout
// read and table; the bare table: the list read and the table mounted), and a cell edit to the
// server's acknowledgement (the page: the inline row's save until the row shows the stored value;
// the bare table, whose fixture has no inline row: the update call and the DATA_CHANGED merge). Needs web/out (`npx next build`).
// Usage: node bench/record-table/page.mjs [--records 10000] [--reps 5]
import { connectedContext, median, requireExport, serveOut, TIMER } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};
const N = Number(arg("records", "10000"));
const REPS = Number(arg("reps", "5"));
const YEAR = new Date().getFullYear();
const TARGET = 1.3;

requireExport();

const PARTIES = ["Acme Supplies", "City Power", "Etisalat", "Al Futtaim Trading LLC", "Tata Steel Ltd"];
function payments(n) {
  return Array.from({ length: n }, (_, i) => {
    const id = i + 1;
    const day = `${YEAR}-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}T00:00:00.000Z`;
    return {
      id, year: YEAR, slNo: id, pvNo: String(10000 + id), paymentType: ["CHEQUE", "TT", "CASH"][i % 3], pvDate: day,
      chequeNo: String(100000 + id), chequeDate: day, ref: `INV-${id}`, favoredTo: PARTIES[i % PARTIES.length],
      description: `Invoice ${id}`, amount: 100 + id * 10.5, status: "PENDING", pdcEntry: "", bankEntry: "", bankReconciled: "",
      documents: [], createdAt: day, updatedAt: day,
    };
  });
}

const server = await startTestServer({ host: "127.0.0.1", port: 0 });
await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
await server.control("records", { kind: "BANK_PAYMENT", records: payments(N) });
const site = await serveOut();
const browser = await launchChromium();
const results = { navigation: { page: [], table: [] }, edit: { page: [], table: [] } };

// Each repetition times the page and then the bare table, so that both see the same load on
// the machine.
async function pageSide() {
  const context = await connectedContext(browser, server.wsUrl);
  const p = await context.newPage();
  await p.goto(`${site.url}/login`);
  await p.locator("#pin").fill("1234");
  await p.getByRole("button", { name: "Sign In" }).click();
  await p.locator('[data-slot="navbar-user"]').waitFor();
  await p.evaluate(() => document.querySelector('a[href="/dashboard"]').click());
  await p.waitForURL(/\/dashboard/);
  return async (r) => {
    await p.bringToFront();
    results.navigation.page.push(
      await p.evaluate(() => window.__timeUntil(() => document.querySelector('a[href="/bank-payments"]').click(), () => document.querySelector("tbody tr[data-row-id]") !== null)),
    );
    await p.waitForTimeout(300);
    const id = await p.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
    await p.locator(`tr[data-row-id="${id}"] td[data-column-id="ref"]`).click();
    await p.locator('tr[data-slot="inline-row"] [data-field="ref"]').waitFor();
    // The pointer leaves the table: a cell under it would open its history, whose text joins the cell's.
    await p.mouse.move(0, 0);
    const text = `EDIT-${r}`;
    results.edit.page.push(
      await p.evaluate(
        ([id, text]) => {
          const input = document.querySelector('tr[data-slot="inline-row"] [data-field="ref"]');
          return window.__timeUntil(
            () => {
              window.__typeInto(input, text);
              input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
            },
            () => !document.querySelector('tr[data-slot="inline-row"]') && document.querySelector(`tr[data-row-id="${id}"] td[data-column-id="ref"]`)?.textContent === text,
          );
        },
        [id, text],
      ),
    );
    // Off the page before the bare table's turn, which would otherwise push its edit to this list.
    await p.waitForTimeout(300);
    await p.evaluate(() => document.querySelector('a[href="/dashboard"]').click());
    await p.locator("tbody tr[data-row-id]").first().waitFor({ state: "detached" });
    await p.waitForTimeout(1000);
  };
}

async function bareSide() {
  const [code, css] = await Promise.all([bundleFixture(), Promise.resolve(exportedCss())]);
  server.registerHttp("GET", "/fixture/", async (_req, res, _body, url) => {
    const isJs = url.pathname.endsWith(".js");
    const body = isJs ? code : `<!doctype html><meta charset="utf-8"><style>${css}</style><body><script src="/fixture/fixture.js"></script></body>`;
    res.writeHead(200, { "Content-Type": isJs ? "text/javascript" : "text/html" });
    res.end(body);
  });
  const fixture = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await fixture.addInitScript(TIMER);
  await fixture.addInitScript(FIXTURE_BRIDGE);
  await fixture.goto(`${server.url}/fixture/index.html`);
  await fixture.waitForFunction(() => window.velkTable !== undefined);
  await fixture.evaluate(async (url) => {
    await window.velkTable.wsClient.connect(url);
    await window.velkTable.api.login("1234");
  }, server.wsUrl);
  return async (r) => {
    await fixture.bringToFront();
    results.navigation.table.push(
      await fixture.evaluate(async (year) => {
        let records = null;
        return window.__timeUntil(
          () => window.velkTable.api.getBankPayments(year).then((list) => window.velkTable.mount({ records: (records = list) })),
          () => document.querySelector("tbody tr[data-row-id]") !== null,
        );
      }, YEAR),
    );
    await fixture.waitForTimeout(300);
    const id = await fixture.locator("tbody tr[data-row-id]").first().getAttribute("data-row-id");
    const text = `BARE-${r}`;
    results.edit.table.push(
      await fixture.evaluate(
        ([id, text]) =>
          window.__timeUntil(
            () =>
              window.velkTable.api.updateBankPayment(Number(id), { description: text }).then((data) =>
                window.dispatchEvent(new CustomEvent("DATA_CHANGED", { detail: { type: "BankPayment", action: "update", data } })),
              ),
            () => document.querySelector(`tr[data-row-id="${id}"] td[data-column-id="description"]`)?.textContent === text,
          ),
        [id, text],
      ),
    );
    await fixture.waitForTimeout(300);
    await fixture.evaluate(() => window.velkTable.unmount());
  };
}

try {
  const page = await pageSide();
  const bare = await bareSide();
  for (let r = 0; r < REPS; r++) {
    await page(r);
    await bare(r);
  }
} finally {
  await browser.close();
  site.close();
  await server.close();
}

if (process.env.BENCH_RAW) console.log(JSON.stringify(results));
const fmt = (ms) => ms.toFixed(0).padStart(8);
console.log(`payments page vs bare record table, Chromium, ${N} payments, median of ${REPS}, ms; target ratio <= ${TARGET}`);
console.log("step                 page     bare   ratio");
for (const [step, label] of [["navigation", "navigation→rows"], ["edit", "cell edit→ack"]]) {
  const page = median(results[step].page);
  const bare = median(results[step].table);
  const ratio = page / bare;
  console.log(`${label.padEnd(16)} ${fmt(page)} ${fmt(bare)}   ${ratio.toFixed(2)}x${ratio > TARGET ? "  (over target)" : ""}`);
}
