// Runs the generated undo and redo histories far longer than CI does: many runs of each seed, or
// of one seed given (a failing one to replay), against the test server with its own refusal off.
// Usage: node bench/undo-histories/run.mjs [--runs 300] [--seed 12345]
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { arg } from "../support/export-site.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "../../web");
const runs = arg("runs", "300");
const seed = arg("seed", String(Date.now() % 2147483647));
console.log(`undo histories: ${runs} runs of seed ${seed}`);
const done = spawnSync("npx", ["vitest", "run", "--maxWorkers=1", "--project", "lib and pages", "tests/lib/undo-histories.test.ts"], {
  cwd: web,
  stdio: "inherit",
  env: { ...process.env, VELK_UNDO_RUNS: runs, VELK_UNDO_SEED: seed },
});
process.exit(done.status ?? 1);
