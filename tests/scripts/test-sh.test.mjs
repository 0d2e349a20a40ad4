// test.sh orders the web suites by their times in the last run and writes the new times at the
// end. Runs it in a small git checkout with every runner replaced by a stub that passes at once.
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

const ROOT = path.resolve(import.meta.dirname, "../..");
let dir;
let env;

const file = (rel) => path.join(dir, rel);
const write = (rel, text, mode) => {
  mkdirSync(path.dirname(file(rel)), { recursive: true });
  writeFileSync(file(rel), text);
  if (mode) chmodSync(file(rel), mode);
};
const git = (...args) => execFileSync("git", args, { cwd: dir, encoding: "utf8" });
// The web suites (and, with `desktop`, the real program's suite) in the order the run started
// them (its output lists them in that order).
const run = ({ desktop = false } = {}) => {
  const out = spawnSync("./test.sh", [], { cwd: dir, env, encoding: "utf8" });
  assert.equal(out.status, 0, out.stdout + out.stderr);
  return [...out.stdout.matchAll(/^=== (?:web tests\/(\w+)\/|(desktop) end to end)/gm)].map((m) => m[1] ?? m[2]).filter((s) => desktop || s !== "desktop");
};
const times = (a, b) => `${a}\tweb tests/a/vitest.config.mts\n${b}\tweb tests/b/vitest.config.mts\n`;

before(() => {
  dir = mkdtempSync(path.join(os.tmpdir(), "velk-test-sh-"));
  copyFileSync(path.join(ROOT, "test.sh"), file("test.sh"));
  chmodSync(file("test.sh"), 0o755);
  copyFileSync(path.join(ROOT, ".gitignore"), file(".gitignore"));
  write("scripts/install-deps.sh", "#!/bin/sh\n", 0o755);
  write("scripts/build.sh", "#!/bin/sh\n", 0o755);
  for (const runner of ["ctest", "node", "npx"]) write(`bin/${runner}`, "#!/bin/sh\n", 0o755);
  write("web/tests/a/vitest.config.mts", "");
  write("web/tests/b/vitest.config.mts", "");
  // The tracked times say b is the longer one.
  write("tests/suite-times", times(10, 20));
  git("init", "-q");
  git("add", ".");
  git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "fixture");
  env = { ...process.env, PATH: `${file("bin")}:${process.env.PATH}` };
});
after(() => rmSync(dir, { recursive: true, force: true }));

test("a whole run leaves the checkout as it was and keeps its times in the ignored file", () => {
  assert.deepEqual(run(), ["b", "a"], "the first run orders by the tracked times");
  assert.equal(git("status", "--porcelain"), "");
  assert.equal(readFileSync(file("tests/suite-times"), "utf8"), times(10, 20));
  assert.ok(existsSync(file("tests/suite-times.local")));
});

test("a later run orders by the times this machine measured, not the tracked ones", () => {
  write("tests/suite-times.local", times(30, 20));
  assert.deepEqual(run(), ["a", "b"]);
  assert.equal(git("status", "--porcelain"), "");
});

test("the real program's suite takes its turn among the page suites by its time", () => {
  write("tests/suite-times.local", `${times(10, 30)}20\tdesktop end to end\n`);
  assert.deepEqual(run({ desktop: true }), ["b", "desktop", "a"]);
});
