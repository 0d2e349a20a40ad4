// Where the import dialog's page thread spends its time in Chromium: a CPU profile and a trace
// (CDP) of one file chosen until its preview shows, after one unprofiled run to warm the page.
// Usage: node bench/statement-import/profile.mjs [--lines 20000] [--top 30]
// (with VELK_SOURCE_MAPS=1 scripts/build-web.sh the profile names our functions by their source).
import { arg } from "../support/export-site.mjs";
import { profileStep, withSite } from "../support/profile.mjs";
import { largeStatement } from "../../web/tests/statements/fixtures.mjs";
import { dialogPage } from "./dialog.mjs";

const N = Number(arg("lines", "20000"));
const bytes = largeStatement(N, "xlsx");

await withSite(async ({ server, site, browser }) => {
  const d = await dialogPage(browser, server, site);
  await d.run("statement.xlsx", bytes);
  let got;
  await profileStep(browser, d.context, d.page, async () => (got = await d.run("statement.xlsx", bytes)).ms);
  console.log(`${N} lines: preview shown after ${got.ms.toFixed(0)} ms; longest task ${got.longest.toFixed(0)} ms; tasks [start, ms] ${JSON.stringify(got.tasks)}`);
  await d.close();
});
