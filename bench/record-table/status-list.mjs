// A STATUS list of the payments page opened and a value chosen, each timed to the frame after it,
// in Chromium and in the real window (WebKitGTK), with the style sheet's rules that keep a modal
// layer from restyling the whole page, and with those rules switched off in the same page (their
// selectors made to match nothing), in turns. The floor is the same step with the rules on.
// Usage: node bench/record-table/status-list.mjs [--records 10000] [--reps 9] [--engines chromium,webkit] [--before <export dir>]
// --before times an earlier export in Chromium, VELK_BINARY an earlier program in the real window.
// Needs web/out (`npx next build`) for Chromium and build/velk-web for the real window.
import path from "node:path";

import { arg, median, requireExport, serveOut } from "../support/export-site.mjs";
import { startTestServer } from "../../tests/server/server.mjs";
import { launchChromium } from "../../web/tests/support/chromium.mjs";
import { paymentsSide, seedPayments } from "./payments-page.mjs";

const N = Number(arg("records", "10000"));
const REPS = Number(arg("reps", "9"));
const ENGINES = arg("engines", "chromium,webkit").split(",");
const BEFORE = arg("before", null);

// In the page: switching the rules, and the two steps on the status cell of row `i`.
const IN_PAGE = `window.__statusList = (() => {
  const ours = [];
  for (const sheet of document.styleSheets) {
    let rules;
    try { rules = sheet.cssRules; } catch { continue; }
    for (const rule of rules) {
      const t = rule.cssText ?? "";
      if ((rule.selectorText === "body" && t.includes("pointer-events")) || rule.selectorText?.includes("pointer-events: none")) ours.push([rule, rule.selectorText]);
    }
  }
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const until = (cond) => new Promise((r) => { const look = () => (cond() ? r() : requestAnimationFrame(look)); look(); });
  const cell = (i) => document.querySelectorAll("tbody tr[data-row-id]")[i].querySelector('td[data-column-id="status"]');
  const key = (el, k) => el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  return {
    found: () => ours.length,
    rules(on) { for (const [rule, text] of ours) rule.selectorText = on ? text : "body.bench-rules-off"; },
    // The list of row i opened by Enter on its trigger (reached by focus first, untimed).
    async open(i) {
      cell(i).querySelector("button").focus();
      await until(() => cell(i).querySelector('[role="combobox"]') === document.activeElement);
      await frame();
      const t0 = performance.now();
      key(document.activeElement, "Enter");
      await until(() => document.querySelector('[role="listbox"]'));
      await frame();
      return performance.now() - t0;
    },
    // The next value highlighted (untimed), then chosen by Enter until the list is gone.
    async choose(i) {
      key(document.activeElement, "ArrowDown");
      await frame();
      const option = document.activeElement;
      const t0 = performance.now();
      key(option, "Enter");
      await until(() => !document.querySelector('[role="listbox"]') && cell(i).textContent === option.textContent);
      await frame();
      return performance.now() - t0;
    },
  };
})(); true`;

const results = {};
async function rounds(name, call) {
  // An earlier build (VELK_BINARY, or --before for Chromium) may not have the rules: it is timed as built.
  const found = await call("window.__statusList.found()");
  const r = (results[name] = { open: { on: [], off: [] }, choose: { on: [], off: [] } });
  for (let i = 0; i < REPS * 2; i++) {
    const state = found === 2 && (i % 4 === 1 || i % 4 === 2) ? "off" : "on";
    await call(`window.__statusList.rules(${state === "on"})`);
    const row = i % 8;
    r.open[state].push(await call(`window.__statusList.open(${row})`));
    await new Promise((res) => setTimeout(res, 150));
    r.choose[state].push(await call(`window.__statusList.choose(${row})`));
    await new Promise((res) => setTimeout(res, 400));
  }
  await call("window.__statusList.rules(true)");
}

if (ENGINES.includes("chromium")) {
  requireExport();
  const server = await startTestServer({ host: "127.0.0.1", port: 0 });
  await seedPayments(server, N);
  const site = await serveOut(BEFORE ? path.resolve(BEFORE) : undefined);
  const browser = await launchChromium();
  try {
    const side = await paymentsSide(browser, server, site);
    await side.navigate();
    await side.p.waitForTimeout(500);
    await side.p.evaluate(IN_PAGE);
    await rounds("Chromium", (expr) => side.p.evaluate(expr));
  } finally {
    await browser.close();
    site.close();
    await server.close();
  }
}

if (ENGINES.includes("webkit")) {
  const { startProgram, signIn, followLink } = await import("../../tests/e2e/harness.mjs");
  const { pageCaller } = await import("../support/page-call.mjs");
  const app = await startProgram();
  try {
    await seedPayments(app.server, N);
    await signIn(app.session);
    await followLink(app.session, "/bank-payments", "tbody tr[data-row-id]");
    await new Promise((r) => setTimeout(r, 1500));
    await app.session.execute(`return ${IN_PAGE}`);
    const call = pageCaller(app.session);
    await rounds("WebKitGTK", (expr) => call(expr));
  } finally {
    await app.stop();
  }
}

console.log(`STATUS list on the payments page, ${N} payments, median of ${REPS}, ms to the frame after`);
console.log("engine       step      rules on   rules off   off/on");
for (const [engine, r] of Object.entries(results)) {
  for (const step of ["open", "choose"]) {
    const on = median(r[step].on);
    if (!r[step].off.length) {
      console.log(`${engine.padEnd(12)} ${step.padEnd(8)} ${on.toFixed(1).padStart(9)}   (no rules in this build)`);
      continue;
    }
    const off = median(r[step].off);
    console.log(`${engine.padEnd(12)} ${step.padEnd(8)} ${on.toFixed(1).padStart(9)} ${off.toFixed(1).padStart(11)}   ${(off / on).toFixed(2)}x`);
  }
}
