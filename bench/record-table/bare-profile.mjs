// Where the bare record table's time goes in the page benchmark's navigation step (the list read
// and the table mounted), to set beside page-profile.mjs. Usage:
// node bench/record-table/bare-profile.mjs [--records 10000] [--top 30]
import { arg } from "../support/export-site.mjs";
import { profileStep, withSite } from "../support/profile.mjs";
import { bareSide, payments } from "./payments-page.mjs";

const N = Number(arg("records", "10000"));

await withSite(async ({ server, browser }) => {
  await server.control("records", { kind: "BANK_PAYMENT", records: payments(N) });
  const side = await bareSide(browser, server);
  // One round unprofiled, as the timing run's median is a repeat.
  await side.navigate();
  await side.p.waitForTimeout(300);
  await side.unmount();
  const ms = await profileStep(browser, side.context, side.p, side.navigate);
  console.log(`bare navigation at ${N} payments: ${ms.toFixed(0)} ms`);
});
