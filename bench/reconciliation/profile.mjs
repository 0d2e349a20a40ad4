// Where the reconciliation page's time goes in Chromium: a CPU profile (CDP) of one step at one
// size, summed by function (self time), and the wall time of server answers seen on the socket.
// Usage: node bench/reconciliation/profile.mjs [--lines 20000] [--step open|month|search|manual] [--top 30]
// PROFILE_OUT=<file> keeps the CPU profile; TRACE_OUT=<file> the trace with the socket frames, to
// lay the main thread's tasks beside the answers.
import { arg, connectedContext } from "../support/export-site.mjs";
import { profileStep, withSite } from "../support/profile.mjs";
import { seed, signedInPage } from "./scenario.mjs";

const N = Number(arg("lines", "20000"));
const STEP = arg("step", "open");

await withSite(async ({ server, site, browser }) => {
  await seed(server, N);
  const context = await connectedContext(browser, server.wsUrl);
  const p = await signedInPage(context, site);
  // The steps before the one profiled run unprofiled, as the timing run does them.
  const order = ["open", "month", "search", "manual"];
  for (const s of order.slice(0, order.indexOf(STEP))) await p.evaluate(`window.__reco.${s}(0)`);
  if (STEP === "open") {
    // Warm once, so the profile shows a repeat opening as the timing run's median does.
    await p.evaluate("window.__reco.open()");
  }
  const ms = await profileStep(browser, context, p, () => p.evaluate(`window.__reco.${STEP}(0)`));
  console.log(`${STEP} at ${N} lines: ${ms.toFixed(0)} ms`);
  await context.close();
});
