// The reconciliation page in Chromium against the test server, for 1,000, 5,000 and 20,000
// statement lines over a year against as many records (a third of the lines matched): the page
// opened from the sidebar until its first rows show, a month chosen, one search keystroke, and
// manual matching opened on a pending line until its candidates show. Beside it the floor of the
// record table's benchmark: a plain TanStack table of as many rows, first shown and filtered; for
// opening, the floor also holds the measured fetch of the same answers over a WebSocket, which the
// page must wait for and the floor's table, holding its rows in memory, does not do; for manual
// matching likewise the fetch of the candidates (the working years' receipts and deposits).
// Needs web/out (`npx next build`); the real window (WebKitGTK through WebDriver) needs build/velk-web.
// With --before <dir>, an earlier export kept aside is measured in Chromium too, on the same server,
// its repetitions alternating with this build's, and printed as its own rows.
// Usage: node bench/reconciliation/run.mjs [--sizes 1000,5000,20000] [--reps 3] [--engines chromium,webkit] [--before dir]
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { arg, connectedContext, median, requireExport, serveOut, TIMER } from "../support/export-site.mjs";
import { pageCaller } from "../support/page-call.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bundleFixture, exportedCss, FIXTURE_BRIDGE } from "../../web/tests/record-table/fixture/bundle.mjs";
import { IN_PAGE, seed, signedInPage, WORKING_YEARS, YEAR } from "./scenario.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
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
// Before every round `between` runs (the floor's fetch, timed under the same load as the round).
async function chromiumPages(browser, server, sites, between) {
  const pages = [];
  try {
    for (const site of sites) pages.push(await chromiumPage(browser, server, site));
    const got = pages.map(() => STEPS());
    // The page measured first in a round is the slower one: the order turns every round.
    const order = pages.map((_, k) => k);
    for (let r = 0; r < REPS; r++) {
      await between();
      for (const k of r % 2 ? [...order].reverse() : order) await measureRep(pages[k].run, r, got[k]);
    }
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
    // A step on 20,000 lines in the real window can outlast a WebDriver call (30 s).
    const call = pageCaller(session);
    const run = (expr) => call(expr);
    return await measureSteps(run).catch(async (err) => {
      if (process.env.BENCH_SHOT) writeFileSync(process.env.BENCH_SHOT, Buffer.from(await session.screenshot(), "base64"));
      throw err;
    });
  } finally {
    await app.stop();
  }
}

// The record table benchmark's floor (bench/record-table/measure.js) on as many rows, its steps run
// through `call` (an expression evaluated in the page, answering its value).
const MEASURE = readFileSync(path.join(here, "../record-table/measure.js"), "utf8");
async function floorSteps(call, n) {
  await call("window.__bench.start()");
  await call(`window.__bench.generate(${n})`);
  const got = { first: [], filter: [] };
  for (let r = 0; r < REPS; r++) {
    await call("window.__bench.hide()");
    got.first.push((await call(`window.__bench.first("floor", 15)`)).ms);
    got.filter.push(await call("window.__bench.search()"));
  }
  return got;
}

async function measureFloor(browser, n) {
  const [code, css] = await Promise.all([bundleFixture(), Promise.resolve(exportedCss())]);
  const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  try {
    await page.setContent(`<!doctype html><meta charset="utf-8"><style>${css}</style><script>${FIXTURE_BRIDGE}</script><body></body>`);
    await page.addScriptTag({ content: code });
    await page.addScriptTag({ content: MEASURE });
    return await floorSteps((expr) => page.evaluate(expr), n);
  } finally {
    await page.close();
  }
}

// The same floor in the real window: the fixture on the login page of a fresh program, as the
// record table's benchmark runs it there.
async function measureWebkitFloor(n) {
  const { startProgram, ORIGIN } = await import("../../tests/e2e/harness.mjs");
  const app = await startProgram();
  try {
    const { session } = app;
    await session.navigate(`${ORIGIN}/login`);
    await session.find("#pin, #adminName", 30000);
    const inject = `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`;
    await session.execute(inject, [await bundleFixture()]);
    await session.execute(inject, [MEASURE]);
    const call = pageCaller(session);
    return await floorSteps((expr) => call(expr), n);
  } finally {
    await app.stop();
  }
}

// What the page waits for and the floor does not do, asked of the same server over a WebSocket until
// every answer is parsed: on opening the year's lines, the imports and the preview; on manual
// matching a paid-in line's candidates. Timed in Chromium on a bare page (signing in untimed), and
// added to the floors of those steps.
async function measureFetch(browser, server, reps = REPS) {
  const page = await browser.newPage();
  try {
    // A bare page of the server's own origin (its answer does not matter), holding only the socket.
    await page.goto(`${server.url}/`);
    return await page.evaluate(
      async ({ url, year, years, reps }) => {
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
        const timed = async (asks) => {
          const out = [];
          for (let r = 0; r < reps; r++) {
            const t0 = performance.now();
            await Promise.all(asks());
            out.push(performance.now() - t0);
          }
          return out;
        };
        const open = await timed(() => [call("get_bank_statements", { year }), call("get_statement_imports", {}), call("preview_reconciliation", { year: null })]);
        const manual = await timed(() => years.flatMap((y) => [call("get_bank_receipts", { year: y }), call("get_bank_daily_deposits", { year: y })]));
        ws.close();
        return { open, manual };
      },
      { url: server.wsUrl, year: YEAR, years: WORKING_YEARS, reps },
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
      // The fetch is timed before the pages and again before every round of Chromium's steps.
      const fetched = await measureFetch(browser, server);
      const fetchAgain = async () => {
        const more = await measureFetch(browser, server, 1);
        fetched.open.push(...more.open);
        fetched.manual.push(...more.manual);
      };
      for (const engine of ENGINES) {
        if (engine === "webkit") {
          const page = summary(await webkitPage(n));
          rows.push({ engine: "WebKitGTK", n, page, table: floor, fetched });
          rows.push({ engine: "WebKit/own", n, page, table: await measureWebkitFloor(n), fetched });
        } else {
          const [now, before] = await chromiumPages(browser, server, sites, fetchAgain);
          rows.push({ engine: "Chromium", n, page: summary(now), table: floor, fetched });
          if (before) rows.push({ engine: "Chr before", n, page: summary(before), table: floor, fetched });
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
console.log(`reconciliation page vs the record table floor (plain TanStack table of as many rows, in Chromium), median of ${REPS}, ms;`);
console.log('"WebKit/own" repeats the real window\'s figures beside the floor\'s table measured in the real window too (fetches as measured in Chromium)');
console.log("floor for opening: the floor's first rows shown PLUS the measured fetch of the same lines, imports and preview from the same");
console.log("server over a WebSocket (Chromium; timed before the pages and before every round of Chromium's steps), since the page's opening");
console.log("must wait for them and the floor's table has its rows in memory;");
console.log(`floor for manual matching: first rows shown PLUS the measured fetch of the candidates; for month and search: one filter. "!" marks a ratio over ${TARGET}x`);
console.log("engine       lines |   open  floor (table + fetch)   ratio |  month  floor   ratio | search  floor   ratio | manual  floor (table + fetch)   ratio");
const floorOf = ({ table, fetched }) => {
  const [first, fetch, candidates] = [median(table.first), median(fetched.open), median(fetched.manual)];
  return { table: first, fetch, first: first + fetch, candidates, manual: first + candidates, filter: median(table.filter) };
};
for (const { engine, n, page, ...measured } of rows) {
  const floor = floorOf(measured);
  console.log(
    `${engine.padEnd(10)} ${String(n).padStart(7)} |${fmt(page.first)}${fmt(floor.first)} (${fmt(floor.table)} +${fmt(floor.fetch)})${ratio(page.first, floor.first)} |${fmt(page.month)}${fmt(floor.filter)}${ratio(page.month, floor.filter)} |` +
      `${fmt(page.search)}${fmt(floor.filter)}${ratio(page.search, floor.filter)} |${fmt(page.manual)}${fmt(floor.manual)} (${fmt(floor.table)} +${fmt(floor.candidates)})${ratio(page.manual, floor.manual)}`,
  );
}
for (const engine of new Set(rows.map((r) => r.engine))) {
  const mine = rows.filter((r) => r.engine === engine);
  const [a, b] = [mine[0], mine[mine.length - 1]];
  if (a !== b) console.log(`${engine} growth ${a.n}→${b.n} (${b.n / a.n}x the lines): ` + ["first", "month", "search", "manual"].map((s) => `${s} ${(b.page[s] / a.page[s]).toFixed(1)}x`).join(", "));
}
