// The whole-record forms' generated interleavings (web/tests/admin/whole-record-interleavings.test.tsx)
// with fresh seeds for as long as it is given; a failure prints its seed and shrunk sequence, to be
// kept as the test's fixed seed or a row of its own.
// Usage: node bench/whole-record-forms/run.mjs [--seconds 600] [--runs 500]
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { arg } from "../support/export-site.mjs";

const web = fileURLToPath(new URL("../../web/", import.meta.url));
const until = Date.now() + Number(arg("seconds", "600")) * 1000;
const runs = arg("runs", "500");
for (let seed = Date.now() % 100_000; Date.now() < until; seed++) {
  const run = spawnSync(
    "npx",
    ["vitest", "run", "--maxWorkers=1", "--config", "tests/admin/vitest.config.mts", "tests/admin/whole-record-interleavings.test.tsx"],
    { cwd: web, stdio: "inherit", env: { ...process.env, VELK_FC_SEED: String(seed), VELK_FC_RUNS: runs } },
  );
  if (run.status !== 0) {
    console.error(`failed with seed ${seed}`);
    process.exit(run.status ?? 1);
  }
}
