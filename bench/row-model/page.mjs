// The open row's generated interleavings in the page (web/tests/payments/e2e/row-model.e2e.test.ts)
// with fresh seeds for as long as it is given, shared among every record page and both roles
// (an administrator, a clerk), with longer sequences than CI runs. A failure is shrunk and printed
// with its seed, its sequence, what the server stored and what the page said, to be kept as a row
// of that file's FOUND table. Needs a fresh export (cd web && npx next build).
// Usage: node bench/row-model/page.mjs [--seconds 600] [--no-shrink]
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { arg } from "../support/export-site.mjs";

const web = fileURLToPath(new URL("../../web/", import.meta.url));
const seconds = Number(arg("seconds", process.env.ROW_INTERLEAVINGS_SECONDS ?? "600"));
if (!Number.isFinite(seconds) || seconds <= 0) throw new Error(`--seconds must be a positive number, not ${seconds}`);
if (!existsSync(`${web}out/index.html`)) throw new Error("web/out is missing: run `cd web && npx next build` first");

const env = { ...process.env, VELK_PAGES_AT_ONCE: "1", ROW_INTERLEAVINGS_SECONDS: String(seconds), ROW_INTERLEAVINGS_LOG: "1" };
if (process.argv.includes("--no-shrink")) env.ROW_INTERLEAVINGS_SHRINK = "0";
const run = spawnSync(
  "npx",
  ["vitest", "run", "--maxWorkers=1", "--config", "tests/payments/vitest.config.mts", "tests/payments/e2e/row-model.e2e.test.ts", "-t", "for as long as it is run"],
  { cwd: web, stdio: "inherit", env },
);
process.exit(run.status ?? 1);
