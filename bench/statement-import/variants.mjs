#!/usr/bin/env node
// The statement-file variants of web/tests/statements/variants.mjs run longer than the tests run
// them: every generated file through the bundled parser in plain Node, each read right or refused
// with its true reason. Prints the runs, the time, and the first failing description, shrunk.
// Run: node bench/statement-import/variants.mjs [--runs 5000] [--seed <n>] (a random seed by default)
import { arg } from "../support/export-site.mjs";
import { fc, variantArb, variantFault, variantFile } from "../../web/tests/statements/variants.mjs";
import { bundleParser } from "../../web/tests/statements/node-parser.mjs";

const runs = Number(arg("runs", "5000"));
const seed = Number(arg("seed", String(Date.now() % 2 ** 31)));
const { parseBankStatement } = await import(await bundleParser());

const read = async (bytes, name) => {
  try {
    return { ok: true, statement: await parseBankStatement(bytes, name) };
  } catch (err) {
    return { ok: false, message: err.message };
  }
};

const t0 = performance.now();
const result = await fc.check(
  fc.asyncProperty(variantArb, async (v) => {
    const file = variantFile(v);
    const fault = variantFault(file, await read(file.bytes, file.name));
    if (fault !== null) throw new Error(fault);
  }),
  { seed, numRuns: runs },
);
const s = ((performance.now() - t0) / 1000).toFixed(1);
if (result.failed) {
  console.log(`seed ${seed}: failed after ${result.numRuns} runs in ${s} s`);
  console.log(`description: ${JSON.stringify(result.counterexample?.[0])}`);
  console.log(`fault: ${result.errorInstance instanceof Error ? result.errorInstance.message : String(result.errorInstance)}`);
  process.exitCode = 1;
} else console.log(`seed ${seed}: ${result.numRuns} files read right or refused for their true reason in ${s} s`);
