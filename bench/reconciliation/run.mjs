// The reconciliation page in Chromium against the test server, for 1,000, 5,000 and 20,000
// statement lines over a year against as many records (a third of the lines matched): the page
// opened from the sidebar until its first rows show, a month chosen, one search keystroke, and
// manual matching opened on a pending line until its candidates show. Beside it the floor of the
// record table's benchmark: a plain TanStack table of as many rows, first shown and filtered; for
// opening, the floor also holds the measured fetch of the same answers over a WebSocket, which the
// page must wait for and the floor's table, holding its rows in memory, does not do.
// Needs web/out (`npx next build`); the real window (WebKitGTK through WebDriver) needs build/velk-web.
// With --before <dir>, an earlier export kept aside is measured in Chromium too, on the same server,
// its repetitions alternating with this build's, and printed as its own rows.
// Usage: node bench/reconciliation/run.mjs [--sizes 1000,5000,20000] [--reps 3] [--engines chromium,webkit] [--before dir]
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { connectedContext, median, requireExport, serveOut, TIMER } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";
import { IN_PAGE, seed, signedInPage, YEAR } from "./scenario.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};
const SIZES = arg("sizes", "1000,5000,20000").split(",").map(Number);
const REPS = Number(arg("reps", "3"));
const ENGINES = arg("engines", "chromium").split(",");
const BEFORE = arg("before", null);
const TARGET = 1.5;

requireExport();

const STEPS = () => ({ first: [], month: [], search: [], manual: [] });
async function measureRep(run, r, got) {
  got.first.push(await run("window.__reco.open()"));
  await run("new Promise((r) => setTimeout(r, 300))");
  got.month.push(await run(`window.__reco.month(${r})`));
  got.search.push(await run("window.__reco.search()"));
  got.manual.push(await run("window.__reco.manual()"));
}

async function measureSteps(run) {
  const got = STEPS();
  for (let r = 0; r < REPS; r++) await measureRep(run, r, got);
  return got;
}

// A signed-in page of the site; answers its run function and a close.
async function chromiumPage(browser, server, site) {
  const context = await connectedContext(browser, server.wsUrl);
  const p = await signedInPage(context, site);
  return { run: (expr) => p.evaluate(expr), close: () => context.close() };
}

// This build's page and, with --before, the earlier one, their repetitions alternating.
async function chromiumPages(browser, server, sites) {
  const pages = [];
  try {
    for (const site of sites) pages.push(await chromiumPage(browser, server, site));
    const got = pages.map(() => STEPS());
    // The page measured first in a round is the slower one: the order turns every round.
    const order = pages.map((_, k) => k);
    for (let r = 0; r < REPS; r++) for (const k of r % 2 ? [...order].reverse() : order) await measureRep(pages[k].run, r, got[k]);
    return got;
  } finally {
    for (const p of pages) await p.close();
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
    // A WebDriver call ends after 30 s, and a step on 20,000 lines in the real window can take
    // longer: each call starts the step in the page and returns at once, then short calls collect
    // the answer once it is there.
    const run = async (expr) => {
      const token = await session.execute(
        `const token = (window.__recoCalls = (window.__recoCalls ?? 0) + 1);
         const results = (window.__recoResults ??= {});
         Promise.resolve().then(() => ${expr}).then((v) => (results[token] = { v }), (e) => (results[token] = { e: String(e) }));
         return token;`,
      );
      for (let wait = 20; ; wait = Math.min(wait * 2, 500)) {
        await new Promise((r) => setTimeout(r, wait));
        const r = await session.execute(`const results = window.__recoResults; const r = results[arguments[0]]; delete results[arguments[0]]; return r ?? null;`, [token]);
        if (r?.e) throw new Error(r.e);
        if (r) return r.v;
      }
    };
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

// What the page's opening waits for and the floor does not do: the year's lines, the imports and
// the preview asked of the same server over a WebSocket, until all three answers are parsed.
// Timed in Chromium on a bare page (signing in untimed), and added to the floor of opening.
async function measureFetch(browser, server) {
  const page = await browser.newPage();
  try {
    // A bare page of the server's own origin (its answer does not matter), holding only the socket.
    await page.goto(`${server.url}/`);
    return await page.evaluate(
      async ({ url, year, reps }) => {
        const ws = new WebSocket(url);
        await new Promise((resolve, reject) => ((ws.onopen = resolve), (ws.onerror = reject)));
        const waiting = new Map();
        let next = 0;
        ws.onmessage = (e) => {
          const reply = JSON.parse(e.data);
          waiting.get(reply.id)?.(reply);
        };
        const call = (command, params) =>
          new Promise((resolve) => {
            const id = `b${++next}`;
            waiting.set(id, resolve);
            ws.send(JSON.stringify({ id, command, params }));
          });
        await call("auth", { app_version: "1.0.0", platform: "linux" });
        await call("login", { pin: "1234" });
        const out = [];
        for (let r = 0; r < reps; r++) {
          const t0 = performance.now();
          await Promise.all([call("get_bank_statements", { year }), call("get_statement_imports", {}), call("preview_reconciliation", { year: null })]);
          out.push(performance.now() - t0);
        }
        ws.close();
        return out;
      },
      { url: server.wsUrl, year: YEAR, reps: REPS },
    );
  } finally {
    await page.close();
  }
}

const summary = (got) => Object.fromEntries(Object.entries(got).map(([k, v]) => [k, median(v)]));
const browser = await launchChromium();
const sites = [await serveOut(), ...(BEFORE ? [await serveOut(path.resolve(BEFORE))] : [])];
const rows = [];
try {
  for (const n of SIZES) {
    const floor = await measureFloor(browser, n);
    const server = await startTestServer({ host: "127.0.0.1", port: 0 });
    try {
      await server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
      await seed(server, n);
      const fetch = median(await measureFetch(browser, server));
      const fl = { table: median(floor.first), fetch, first: median(floor.first) + fetch, filter: median(floor.filter) };
      for (const engine of ENGINES) {
        if (engine === "webkit") rows.push({ engine: "WebKitGTK", n, page: summary(await webkitPage(n)), floor: fl });
        else {
          const [now, before] = await chromiumPages(browser, server, sites);
          rows.push({ engine: "Chromium", n, page: summary(now), floor: fl });
          if (before) rows.push({ engine: "Chr before", n, page: summary(before), floor: fl });
        }
        process.stderr.write(`${engine} ${n} lines done\n`);
      }
    } finally {
      await server.close();
    }
  }
} finally {
  await browser.close();
  for (const site of sites) site.close();
}

const fmt = (ms) => (ms < 10 ? ms.toFixed(1) : ms.toFixed(0)).padStart(7);
const ratio = (a, b) => `${(a / b).toFixed(2)}x${a / b > TARGET ? "!" : " "}`.padStart(8);
console.log(`reconciliation page vs the record table floor (plain TanStack table of as many rows, in Chromium), median of ${REPS}, ms`);
console.log("floor for opening: the floor's first rows shown PLUS the measured fetch of the same lines, imports and preview from the same");
console.log("server over a WebSocket (Chromium), since the page's opening must wait for them and the floor's table has its rows in memory;");
console.log(`floor for manual matching: first rows shown; for month and search: one filter. "!" marks a ratio over ${TARGET}x`);
console.log("engine       lines |   open  floor (table + fetch)   ratio |  month  floor   ratio | search  floor   ratio | manual  floor   ratio");
for (const { engine, n, page, floor } of rows) {
  console.log(
    `${engine.padEnd(10)} ${String(n).padStart(7)} |${fmt(page.first)}${fmt(floor.first)} (${fmt(floor.table)} +${fmt(floor.fetch)})${ratio(page.first, floor.first)} |${fmt(page.month)}${fmt(floor.filter)}${ratio(page.month, floor.filter)} |` +
      `${fmt(page.search)}${fmt(floor.filter)}${ratio(page.search, floor.filter)} |${fmt(page.manual)}${fmt(floor.table)}${ratio(page.manual, floor.table)}`,
  );
}
for (const engine of new Set(rows.map((r) => r.engine))) {
  const mine = rows.filter((r) => r.engine === engine);
  const [a, b] = [mine[0], mine[mine.length - 1]];
  if (a !== b) console.log(`${engine} growth ${a.n}→${b.n} (${b.n / a.n}x the lines): ` + ["first", "month", "search", "manual"].map((s) => `${s} ${(b.page[s] / a.page[s]).toFixed(1)}x`).join(", "));
}
