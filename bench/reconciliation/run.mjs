// The reconciliation page in Chromium against the test server, for 1,000, 5,000 and 20,000
// statement lines over a year against as many records (a third of the lines matched): the page
// opened from the sidebar until its first rows show, a month chosen, one search keystroke, and
// manual matching opened on a pending line until its candidates show. Beside it the floor of the
// record table's benchmark: a plain TanStack table of as many rows, first shown and filtered.
// Needs web/out (`npx next build`); the real window (WebKitGTK through WebDriver) needs build/velk-web.
// Usage: node bench/reconciliation/run.mjs [--sizes 1000,5000,20000] [--reps 3] [--engines chromium,webkit]
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { connectedContext, median, requireExport, serveOut, TIMER } from "../support/export-site.mjs";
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
const ENGINES = arg("engines", "chromium").split(",");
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

// The steps, run inside the page (Chromium or the real window) as async function bodies; each
// answers its time in ms. The note under the table changes with every month, search and page.
const IN_PAGE = String.raw`
const q = (s) => document.querySelector(s);
const footer = () => q('[data-slot="reco-table"] ~ p')?.textContent ?? null;
const until = (cond) => window.__timeUntil(() => {}, cond);
window.__reco = {
  async open() {
    q('a[href="/admin/server"]').click();
    await until(() => !q('[data-slot="reco-table"]'));
    await new Promise((r) => setTimeout(r, 1500));
    return window.__timeUntil(() => q('a[href="/bank-reconciliation"]').click(), () => q('[data-slot="reco-table"]:not([aria-hidden]) tbody tr[data-row-id]') !== null);
  },
  // The month select opened and a month chosen with the keyboard, as Radix takes it.
  async month(r) {
    const trigger = q('[role="combobox"][aria-label="Month"]');
    trigger.focus();
    trigger.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await until(() => document.querySelectorAll('[role="option"]').length > 1);
    const options = [...document.querySelectorAll('[role="option"]')].slice(1);
    const el = options[r % options.length];
    const before = footer();
    return window.__timeUntil(() => { el.focus(); el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })); }, () => footer() !== before && !q('[role="option"]'));
  },
  async search() {
    const input = q('input[placeholder="Search lines…"]');
    const before = footer();
    const ms = await window.__timeUntil(() => window.__typeInto(input, "A"), () => footer() !== before);
    const typed = footer();
    window.__typeInto(input, "");
    await until(() => footer() !== typed);
    return ms;
  },
  async manual() {
    const badge = [...document.querySelectorAll('[data-slot="status-badge"]')].find((b) => b.textContent !== "Done");
    if (!badge) throw new Error("no open line on the page: " + footer() + " / " + document.querySelectorAll('[data-slot="status-badge"]').length);
    const ms = await window.__timeUntil(() => badge.click(), () => q('[data-slot="manual-match"] [data-slot="candidate"]') !== null);
    document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await until(() => !q('[data-slot="manual-match"]'));
    return ms;
  },
};`;

async function measureSteps(run) {
  const got = { first: [], month: [], search: [], manual: [] };
  for (let r = 0; r < REPS; r++) {
    got.first.push(await run("window.__reco.open()"));
    await run("new Promise((r) => setTimeout(r, 300))");
    got.month.push(await run(`window.__reco.month(${r})`));
    got.search.push(await run("window.__reco.search()"));
    got.manual.push(await run("window.__reco.manual()"));
  }
  return got;
}

async function chromiumPage(browser, server, site) {
  const context = await connectedContext(browser, server.wsUrl);
  try {
    const p = await context.newPage();
    await p.goto(`${site.url}/login`);
    await p.locator("#pin").fill("1234");
    await p.getByRole("button", { name: "Sign In" }).click();
    await p.locator('[data-slot="navbar-user"]').waitFor();
    await p.waitForTimeout(1500);
    await p.evaluate(IN_PAGE);
    return await measureSteps((expr) => p.evaluate(expr));
  } finally {
    await context.close();
  }
}

async function webkitPage(n) {
  const { startProgram, ORIGIN } = await import("../../tests/e2e/harness.mjs");
  const app = await startProgram();
  try {
    const { session, server } = app;
    server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
    await seed(server, n);
    await session.navigate(`${ORIGIN}/login`);
    await session.type("#pin", "1234");
    await session.clickButton("Sign In");
    await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 30000);
    await new Promise((r) => setTimeout(r, 1500));
    await session.execute(`${TIMER}\n${IN_PAGE}\nreturn true;`);
    const run = (expr) =>
      session
        .executeAsync(`const done = arguments[arguments.length - 1]; Promise.resolve().then(() => ${expr}).then((v) => done({ v }), (e) => done({ e: String(e) }));`)
        .then((res) => {
          if (res?.e) throw new Error(res.e);
          return res?.v;
        });
    return await measureSteps(run).catch(async (err) => {
      if (process.env.BENCH_SHOT) writeFileSync(process.env.BENCH_SHOT, Buffer.from(await session.screenshot(), "base64"));
      throw err;
    });
  } finally {
    await app.stop();
  }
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

const summary = (got) => Object.fromEntries(Object.entries(got).map(([k, v]) => [k, median(v)]));
const browser = await launchChromium();
const site = await serveOut();
const rows = [];
try {
  for (const n of SIZES) {
    const floor = await measureFloor(browser, n);
    const fl = { first: median(floor.first), filter: median(floor.filter) };
    for (const engine of ENGINES) {
      if (engine === "webkit") {
        rows.push({ engine: "WebKitGTK", n, page: summary(await webkitPage(n)), floor: fl });
      } else {
        const server = await startTestServer({ host: "127.0.0.1", port: 0 });
        try {
          await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
          await seed(server, n);
          rows.push({ engine: "Chromium", n, page: summary(await chromiumPage(browser, server, site)), floor: fl });
        } finally {
          await server.close();
        }
      }
      process.stderr.write(`${engine} ${n} lines done\n`);
    }
  }
} finally {
  await browser.close();
  site.close();
}

const fmt = (ms) => (ms < 10 ? ms.toFixed(1) : ms.toFixed(0)).padStart(7);
const ratio = (a, b) => `${(a / b).toFixed(2)}x${a / b > TARGET ? "!" : " "}`.padStart(8);
console.log(`reconciliation page vs the record table floor (plain TanStack table of as many rows, in Chromium), median of ${REPS}, ms`);
console.log(`floor for opening and manual matching: first rows shown; for month and search: one filter. "!" marks a ratio over ${TARGET}x`);
console.log("engine       lines |   open  floor   ratio |  month  floor   ratio | search  floor   ratio | manual  floor   ratio");
for (const { engine, n, page, floor } of rows) {
  console.log(
    `${engine.padEnd(10)} ${String(n).padStart(7)} |${fmt(page.first)}${fmt(floor.first)}${ratio(page.first, floor.first)} |${fmt(page.month)}${fmt(floor.filter)}${ratio(page.month, floor.filter)} |` +
      `${fmt(page.search)}${fmt(floor.filter)}${ratio(page.search, floor.filter)} |${fmt(page.manual)}${fmt(floor.first)}${ratio(page.manual, floor.first)}`,
  );
}
for (const engine of new Set(rows.map((r) => r.engine))) {
  const mine = rows.filter((r) => r.engine === engine);
  const [a, b] = [mine[0], mine[mine.length - 1]];
  if (a !== b) console.log(`${engine} growth ${a.n}→${b.n} (${b.n / a.n}x the lines): ` + ["first", "month", "search", "manual"].map((s) => `${s} ${(b.page[s] / a.page[s]).toFixed(1)}x`).join(", "));
}
