// The reconciliation page in Chromium against the test server, for 1,000, 5,000 and 20,000
// statement lines over a year against as many records (a third of the lines matched): the page
// opened from the sidebar until its first rows show, a month chosen, one search keystroke, and
// manual matching opened on a pending line until its candidates show. Beside it the floor of the
// record table's benchmark: a plain TanStack table of as many rows, first shown and filtered.
// Needs web/out (`npx next build`).
// Usage: node bench/reconciliation/run.mjs [--sizes 1000,5000,20000] [--reps 3]
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { connectedContext, median, requireExport, serveOut } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};
const SIZES = arg("sizes", "1000,5000,20000").split(",").map(Number);
const REPS = Number(arg("reps", "3"));
const YEAR = new Date().getFullYear();
const TARGET = 1.5;

requireExport();

const PARTIES = ["ACME SUPPLIES", "CITY POWER", "ETISALAT", "AL FUTTAIM TRADING", "NORTHWIND TRADERS", "EMAAR PROPERTIES"];
// Spread over the twelve months in order, 28 days each.
const day = (i, n) => `${YEAR}-${String(Math.floor((i * 12) / n) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`;

// n lines and n records: even lines are cheques paid (one payment each), odd ones transfers in
// (one receipt each); every third line is already matched.
async function seed(server, n) {
  const st = server.statements;
  const byMonth = new Map();
  const payments = [];
  const receipts = [];
  const matches = [];
  for (let i = 0; i < n; i++) {
    const d = day(i, n);
    const debit = i % 2 === 0;
    const amount = Math.round((150 + ((i * 37) % 9000) + (i % 100) / 100) * 100) / 100;
    const party = PARTIES[i % PARTIES.length];
    const cheque = debit ? String(300000 + i) : null;
    const line = {
      date: `${d}T00:00:00.000Z`, valueDate: `${d}T00:00:00.000Z`, txnType: debit ? "Debit" : "Credit",
      description: debit ? `CHQ PAID ${party}` : `TRANSFER FROM ${party} REF T${i}`, chequeNo: cheque,
      debit: debit ? amount : null, credit: debit ? null : amount, balance: 100000 + i, txnCode: debit ? "CHQ" : "TRF",
    };
    const m = d.slice(0, 7);
    if (!byMonth.has(m)) byMonth.set(m, []);
    byMonth.get(m).push({ line, i });
    const id = i + 1;
    if (debit) payments.push({ id, year: YEAR, slNo: id, pvNo: `PV-${id}`, paymentType: "CHEQUE", pvDate: d, chequeNo: cheque, chequeDate: d, favoredTo: party, description: `Invoice ${id}`, amount, status: "PENDING", pdcEntry: "", bankEntry: "", bankReconciled: "", documents: [] });
    else receipts.push({ id, year: YEAR, slNo: id, paymentType: "TT", depDate: d, party, favouredTo: party, ref: `T${i}`, amount, status: "PENDING", bankEntry: "", bankReconciled: "", documents: [] });
  }
  await server.control("records", { kind: "BANK_PAYMENT", records: payments });
  await server.control("records", { kind: "BANK_RECEIPT", records: receipts });
  for (const [m, entries] of [...byMonth].sort()) {
    const { added } = st.importLines({ rows: entries.map((e) => e.line), sourceFile: `statement-${m}.xlsx`, fileData: null, meta: { periodFrom: `${m}-01T00:00:00.000Z`, periodTo: `${m}-28T00:00:00.000Z`, accountNumber: "1012345678901" }, user: { name: "Admin" } });
    added.forEach((l, k) => {
      const { i } = entries[k];
      if (i % 3 === 0) matches.push({ statementId: l.id, entityType: i % 2 === 0 ? "BANK_PAYMENT" : "BANK_RECEIPT", entityId: i + 1, matchType: "MANUAL" });
    });
  }
  const admin = [...server.users.values()].find((u) => u.role === "ADMIN");
  server.commands.get("confirm_reconciliation").handler({ conn: { user: admin }, params: { matches } });
}

// The note under the table: it changes with every month, search and page shown.
const footer = () => document.querySelector('[data-slot="reco-table"] ~ p')?.textContent ?? null;

async function measurePage(browser, server, site) {
  const context = await connectedContext(browser, server.wsUrl);
  const p = await context.newPage();
  const got = { first: [], month: [], search: [], manual: [] };
  try {
    await p.goto(`${site.url}/login`);
    await p.locator("#pin").fill("1234");
    await p.getByRole("button", { name: "Sign In" }).click();
    await p.locator('[data-slot="navbar-user"]').waitFor();
    await p.waitForTimeout(1500);
    await p.evaluate(`window.__footer = ${footer.toString()}`);
    for (let r = 0; r < REPS; r++) {
      // From a light page whose loads are over, so the server answers only this page.
      await p.evaluate(() => document.querySelector('a[href="/admin/server"]').click());
      await p.locator('[data-slot="reco-table"]').waitFor({ state: "detached" });
      await p.waitForTimeout(1500);
      got.first.push(await p.evaluate(() => window.__timeUntil(() => document.querySelector('a[href="/bank-reconciliation"]').click(), () => document.querySelector('[data-slot="reco-table"] tbody tr[data-row-id]') !== null)));
      await p.waitForTimeout(300);

      // A month: the select opened, then the choice made with the keyboard as Radix takes it.
      await p.getByRole("combobox", { name: "Month" }).click();
      const option = p.getByRole("option", { name: new RegExp(`^\\w{3} ${YEAR}$`) }).nth(r % 12);
      await option.waitFor();
      await option.evaluate((el) => el.setAttribute("data-bench", "month"));
      got.month.push(
        await p.evaluate(() => {
          const before = window.__footer();
          const el = document.querySelector('[data-bench="month"]');
          return window.__timeUntil(
            () => {
              el.focus();
              el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
            },
            () => window.__footer() !== before,
          );
        }),
      );
      await p.waitForTimeout(200);

      got.search.push(
        await p.evaluate(() => {
          const input = document.querySelector('input[placeholder="Search lines…"]');
          const before = window.__footer();
          return window.__timeUntil(() => window.__typeInto(input, "A"), () => window.__footer() !== before);
        }),
      );
      await p.evaluate(() => window.__typeInto(document.querySelector('input[placeholder="Search lines…"]'), ""));
      await p.waitForTimeout(200);

      got.manual.push(
        await p.evaluate(() => {
          const badge = [...document.querySelectorAll('[data-slot="status-badge"]')].find((b) => b.textContent !== "Done");
          return window.__timeUntil(() => badge.click(), () => document.querySelector('[data-slot="manual-match"] [data-slot="candidate"]') !== null);
        }),
      );
      await p.keyboard.press("Escape");
      await p.locator('[data-slot="manual-match"]').waitFor({ state: "detached" });
    }
  } finally {
    await context.close();
  }
  return got;
}

// The record table benchmark's floor (bench/record-table/measure.js) on as many rows.
async function measureFloor(browser, n) {
  const [code, css] = await Promise.all([bundleFixture(), Promise.resolve(exportedCss())]);
  const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  try {
    await page.setContent(`<!doctype html><meta charset="utf-8"><style>${css}</style><script>${FIXTURE_BRIDGE}</script><body></body>`);
    await page.addScriptTag({ content: code });
    await page.addScriptTag({ content: readFileSync(path.join(here, "../record-table/measure.js"), "utf8") });
    await page.evaluate(() => window.__bench.start());
    await page.evaluate((n) => window.__bench.generate(n), n);
    const got = { first: [], filter: [] };
    for (let r = 0; r < REPS; r++) {
      await page.evaluate(() => window.__bench.hide());
      got.first.push((await page.evaluate(() => window.__bench.first("floor", 15))).ms);
      got.filter.push(await page.evaluate(() => window.__bench.search()));
    }
    return got;
  } finally {
    await page.close();
  }
}

const browser = await launchChromium();
const site = await serveOut();
const rows = [];
try {
  for (const n of SIZES) {
    const server = await startTestServer({ host: "127.0.0.1", port: 0 });
    try {
      await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
      await seed(server, n);
      const page = await measurePage(browser, server, site);
      const floor = await measureFloor(browser, n);
      rows.push({ n, page: Object.fromEntries(Object.entries(page).map(([k, v]) => [k, median(v)])), floor: { first: median(floor.first), filter: median(floor.filter) } });
      process.stderr.write(`${n} lines done\n`);
    } finally {
      await server.close();
    }
  }
} finally {
  await browser.close();
  site.close();
}

const fmt = (ms) => (ms < 10 ? ms.toFixed(1) : ms.toFixed(0)).padStart(7);
const ratio = (a, b) => `${(a / b).toFixed(2)}x${a / b > TARGET ? "!" : " "}`.padStart(8);
console.log(`reconciliation page vs the record table floor (plain TanStack table of as many rows), Chromium, median of ${REPS}, ms`);
console.log(`floor for opening and manual matching: first rows shown; for month and search: one filter. "!" marks a ratio over ${TARGET}x`);
console.log("   lines |   open  floor   ratio |  month  floor   ratio | search  floor   ratio | manual  floor   ratio");
for (const { n, page, floor } of rows) {
  console.log(
    `${String(n).padStart(8)} |${fmt(page.first)}${fmt(floor.first)}${ratio(page.first, floor.first)} |${fmt(page.month)}${fmt(floor.filter)}${ratio(page.month, floor.filter)} |` +
      `${fmt(page.search)}${fmt(floor.filter)}${ratio(page.search, floor.filter)} |${fmt(page.manual)}${fmt(floor.first)}${ratio(page.manual, floor.first)}`,
  );
}
const a = rows[0];
const b = rows[rows.length - 1];
if (a && b && a !== b) {
  console.log(`growth ${a.n}→${b.n} (${b.n / a.n}x the lines): ` + ["first", "month", "search", "manual"].map((s) => `${s} ${(b.page[s] / a.page[s]).toFixed(1)}x`).join(", "));
}
