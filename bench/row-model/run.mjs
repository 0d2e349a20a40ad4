// The open row's generated interleavings (web/tests/records/row-model.test.ts) with fresh seeds for
// as long as it is given; a failure prints its seed and shrunk sequence, to be kept as a row of
// that test's table.
// Usage: node bench/row-model/run.mjs [--seconds 600]
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { arg } from "../support/export-site.mjs";

const web = fileURLToPath(new URL("../../web/", import.meta.url));
const seconds = Number(arg("seconds", "600"));
const run = spawnSync(
  "npx",
  ["vitest", "run", "--maxWorkers=1", "--config", "tests/records/vitest.config.mts", "--project", "records (Asia/Dubai)", "tests/records/row-model.test.ts", "-t", "as long as"],
  { cwd: web, stdio: "inherit", env: { ...process.env, ROW_MODEL_SECONDS: String(seconds) } },
);
process.exit(run.status ?? 1);
