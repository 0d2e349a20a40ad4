// Where the payments page's time goes in Chromium: a CPU profile and a trace of one of the page
// benchmark's steps, after a warm round. Usage:
// node bench/record-table/page-profile.mjs [--records 10000] [--step navigation|cell|edit] [--top 30]
// PROFILE_OUT / TRACE_OUT keep the profile and the trace (see ../support/profile.mjs).
import { arg } from "../support/export-site.mjs";
import { profileStep, withSite } from "../support/profile.mjs";
import { payments, paymentsSide } from "./payments-page.mjs";

const N = Number(arg("records", "10000"));
const STEP = arg("step", "edit");

await withSite(async ({ server, site, browser }) => {
  await server.control("records", { kind: "BANK_PAYMENT", records: payments(N) });
  const side = await paymentsSide(browser, server, site);
  // One round unprofiled, as the timing run's median is a repeat.
  await side.navigate();
  await side.p.waitForTimeout(300);
  await side.openRef();
  await side.edit("EDIT-0");
  await side.p.waitForTimeout(300);
  await side.leave();
  await side.p.waitForTimeout(1000);
  let ms;
  if (STEP === "navigation") ms = await profileStep(browser, side.context, side.p, side.navigate);
  else {
    await side.navigate();
    await side.p.waitForTimeout(300);
    if (STEP === "cell") {
      // One change unprofiled first, as the list's parts are drawn at its first opening.
      await side.cellEdit();
      await side.p.waitForTimeout(300);
      ms = await profileStep(browser, side.context, side.p, side.cellEdit);
    } else {
      await side.openRef();
      ms = await profileStep(browser, side.context, side.p, () => side.edit("EDIT-1"));
    }
  }
  console.log(`${STEP} at ${N} payments: ${ms.toFixed(0)} ms`);
  await side.context.close();
});
