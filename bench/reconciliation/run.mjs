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
import { IN_PAGE, seed } from "./scenario.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};
const SIZES = arg("sizes", "1000,5000,20000").split(",").map(Number);
const REPS = Number(arg("reps", "3"));
const ENGINES = arg("engines", "chromium").split(",");
const TARGET = 1.5;

requireExport();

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
