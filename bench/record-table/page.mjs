// The payments page beside the bare record table, in Chromium against the test server with
// 10,000 payments of this year:
// - navigation to the first rows shown (the page: its loads, layout read and table; the bare
//   table: the list read and the table mounted);
// - a cell edit to the server's acknowledgement, the same in both: a new STATUS chosen in the
//   table's own cell, until the cell shows it and the server's reply has been handled (the page
//   shows it at once; the bare table when the server's DATA_CHANGED arrives);
// - the inline row's save: Enter with a new Ref typed and shown beforehand, until the row has
//   closed on the stored value (the row waits for the server), beside the bare table's update
//   call and DATA_CHANGED merge, as the bare table has no inline row.
// Needs web/out (`npx next build`).
// Usage: node bench/record-table/page.mjs [--records 10000] [--reps 5] [--before <export dir>]
// --before also times the page of an earlier export (a copy of web/out) in the same rounds.
import path from "node:path";

import { arg, median, requireExport, serveOut } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { bareSide, paymentsSide, seedPayments } from "./payments-page.mjs";

const N = Number(arg("records", "10000"));
const REPS = Number(arg("reps", "5"));
const BEFORE = arg("before", null);
const TARGET = 1.3;

requireExport();

const server = await startTestServer({ host: "127.0.0.1", port: 0 });
await seedPayments(server, N);
const site = await serveOut();
const beforeSite = BEFORE ? await serveOut(path.resolve(BEFORE)) : null;
const browser = await launchChromium();
const results = {
  navigation: { page: [], table: [], before: [] },
  cell: { page: [], table: [], before: [] },
  edit: { page: [], table: [], before: [] },
};

// Each repetition times the page and then the bare table, so that both see the same load on
// the machine.
async function pageSide(from, key) {
  const side = await paymentsSide(browser, server, from);
  return async (r) => {
    await side.p.bringToFront();
    results.navigation[key].push(await side.navigate());
    await side.p.waitForTimeout(300);
    results.cell[key].push(await side.cellEdit());
    await side.p.waitForTimeout(300);
    await side.openRef();
    results.edit[key].push(await side.edit(`${key === "page" ? "EDIT" : "PREV"}-${r}`));
    // Off the page before the bare table's turn, which would otherwise push its edit to this list.
    await side.p.waitForTimeout(300);
    await side.leave();
    await side.p.waitForTimeout(1000);
  };
}

async function bare() {
  const side = await bareSide(browser, server);
  return async (r) => {
    await side.p.bringToFront();
    results.navigation.table.push(await side.navigate());
    await side.p.waitForTimeout(300);
    results.cell.table.push(await side.cellEdit());
    await side.p.waitForTimeout(300);
    results.edit.table.push(await side.edit(`BARE-${r}`));
    await side.p.waitForTimeout(300);
    await side.unmount();
  };
}

try {
  const page = await pageSide(site, "page");
  const before = beforeSite ? await pageSide(beforeSite, "before") : null;
  const bareTurn = await bare();
  // The two exports of the page take turns at going first: the one that follows the other's
  // round is measured slower.
  for (let r = 0; r < REPS; r++) {
    const [first, last] = r % 2 === 1 && before ? [before, page] : [page, before];
    await first(r);
    await bareTurn(r);
    if (last) await last(r);
  }
} finally {
  await browser.close();
  site.close();
  beforeSite?.close();
  await server.close();
}

if (process.env.BENCH_RAW) console.log(JSON.stringify(results));
const fmt = (ms) => ms.toFixed(0).padStart(8);
console.log(`payments page vs bare record table, Chromium, ${N} payments, median of ${REPS}, ms; target ratio <= ${TARGET}`);
console.log(`step                 page     bare   ratio${BEFORE ? "   before   ratio" : ""}`);
for (const [step, label] of [["navigation", "navigation→rows"], ["cell", "cell edit→ack"], ["edit", "row save→ack"]]) {
  const page = median(results[step].page);
  const bare = median(results[step].table);
  const ratio = page / bare;
  const before = BEFORE ? `${fmt(median(results[step].before))}   ${(median(results[step].before) / bare).toFixed(2)}x` : "";
  console.log(`${label.padEnd(16)} ${fmt(page)} ${fmt(bare)}   ${ratio.toFixed(2)}x ${before}${ratio > TARGET ? "  (over target)" : ""}`);
}
