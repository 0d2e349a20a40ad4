// scripts/build-web.sh builds the web export only when something it is built from changed. Runs
// the script in a small git checkout with `npx` replaced by a stub that counts its builds.
import { execFileSync, spawnSync } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  truncateSync,
  unlinkSync,
  writeFileSync,
} from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

const ROOT = path.resolve(import.meta.dirname, "../..");
let dir;
let env;

const file = (rel) => path.join(dir, rel);
const write = (rel, text) => {
  mkdirSync(path.dirname(file(rel)), { recursive: true });
  writeFileSync(file(rel), text);
};
const builds = () => readFileSync(file("builds.log"), "utf8").split("\n").filter(Boolean).length;
const run = (extraEnv = {}) =>
  spawnSync("scripts/build-web.sh", [], { cwd: dir, env: { ...env, ...extraEnv }, encoding: "utf8" });

before(() => {
  dir = mkdtempSync(path.join(os.tmpdir(), "velk-build-web-"));
  mkdirSync(file("scripts"));
  copyFileSync(path.join(ROOT, "scripts/build-web.sh"), file("scripts/build-web.sh"));
  chmodSync(file("scripts/build-web.sh"), 0o755);
  // Like next: each build writes a new export (its build id differs), or fails when asked to.
  write("bin/npx", `#!/bin/sh
[ "$*" = "next build" ] || exit 9
[ -z "$STUB_FAIL" ] || exit 1
echo "next build $VELK_SOURCE_MAPS" >> ../builds.log
n=$(wc -l < ../builds.log)
rm -rf out && mkdir -p out/_next/static && echo "build $n" > out/index.html
echo "chunk $n" > out/_next/static/app.js && echo "missing $n" > out/404.html
`);
  chmodSync(file("bin/npx"), 0o755);
  write("builds.log", "");
  write(".gitignore", "/web/out/\n/web/out.stamp\n/web/out.sha256*\n/web/.next/\n/bin/\n/builds.log\n");
  write("app.config.json", '{"version":"1.0.0"}\n');
  write("web/package-lock.json", "{}\n");
  write("web/next.config.mjs", "export default {};\n");
  write("web/tsconfig.json", "{}\n");
  write("web/app/page.tsx", "export default 1;\n");
  write("web/app/gone.tsx", "export default 2;\n");
  write("web/tests/page.test.ts", "test;\n");
  const git = (...args) => execFileSync("git", args, { cwd: dir, stdio: "ignore" });
  git("init", "-q");
  git("add", ".");
  git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "fixture");
  env = { ...process.env, PATH: `${file("bin")}:${process.env.PATH}`, VELK_SOURCE_MAPS: "", STUB_FAIL: "" };
});
after(() => rmSync(dir, { recursive: true, force: true }));

// In order: each step changes the checkout (or not) and says whether the next run builds.
const steps = [
  ["no stamp yet (a fresh clone)", () => {}, true],
  ["nothing changed", () => {}, false],
  ["a tracked source edited", () => write("web/app/page.tsx", "export default 3;\n"), true],
  ["nothing changed after that build", () => {}, false],
  ["a new source not yet added to git", () => write("web/app/new.tsx", "export {};\n"), true],
  ["a tracked source deleted", () => unlinkSync(file("web/app/gone.tsx")), true],
  ["the lock file changed", () => write("web/package-lock.json", '{"v":2}\n'), true],
  ["the next configuration changed", () => write("web/next.config.mjs", "export default { a: 1 };\n"), true],
  ["the TypeScript configuration changed", () => write("web/tsconfig.json", '{"strict":true}\n'), true],
  ["app.config.json changed", () => write("app.config.json", '{"version":"1.0.1"}\n'), true],
  ["only a web test changed", () => write("web/tests/page.test.ts", "test(1);\n"), false],
  ["an ignored file appeared", () => write("web/.next/cache.bin", "x"), false],
  ["the export rebuilt by hand", () => write("web/out/index.html", "another build\n"), true],
  ["the export removed", () => rmSync(file("web/out"), { recursive: true }), true],
  ["a file of the export other than its index deleted", () => unlinkSync(file("web/out/_next/static/app.js")), true],
  ["a file of the export changed", () => write("web/out/404.html", "edited\n"), true],
  ["a file added to the export", () => write("web/out/stray.js", "x\n"), true],
  ["the export's list of files deleted", () => unlinkSync(file("web/out.sha256")), true],
  ["nothing changed after the last of those", () => {}, false],
];

test("the export is built again exactly when what it is built from changed", () => {
  for (const [name, change, rebuilds] of steps) {
    const before = builds();
    change();
    const r = run();
    assert.equal(r.status, 0, `${name}: ${r.stderr}`);
    assert.equal(builds() - before, rebuilds ? 1 : 0, name);
  }
});

// Ignores that belong to this clone or its user rather than to the project: a file one of them
// hides is still built from. Each gives the environment to run with and undoes itself.
const localIgnores = [
  ["the global core.excludesFile", (home) => {
    writeFileSync(path.join(home, "ignore"), "*.hidden.tsx\n");
    writeFileSync(path.join(home, "gitconfig"), `[core]\n\texcludesFile = ${path.join(home, "ignore")}\n`);
    return { env: { GIT_CONFIG_GLOBAL: path.join(home, "gitconfig") }, undo: () => {} };
  }],
  ["~/.config/git/ignore", (home) => {
    mkdirSync(path.join(home, ".config/git"), { recursive: true });
    writeFileSync(path.join(home, ".config/git/ignore"), "*.hidden.tsx\n");
    return { env: { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"), GIT_CONFIG_GLOBAL: "/dev/null" }, undo: () => {} };
  }],
  [".git/info/exclude", () => {
    mkdirSync(file(".git/info"), { recursive: true });
    writeFileSync(file(".git/info/exclude"), "*.hidden.tsx\n");
    return { env: {}, undo: () => rmSync(file(".git/info/exclude")) };
  }],
  ["core.excludesFile in the clone's own configuration", (home) => {
    writeFileSync(path.join(home, "ignore"), "*.hidden.tsx\n");
    execFileSync("git", ["config", "core.excludesFile", path.join(home, "ignore")], { cwd: dir });
    return { env: {}, undo: () => execFileSync("git", ["config", "--unset", "core.excludesFile"], { cwd: dir }) };
  }],
];

test("a web file that only a clone's or a user's ignore hides still counts", () => {
  for (const [i, [name, setUp]] of localIgnores.entries()) {
    const home = mkdtempSync(path.join(os.tmpdir(), "velk-build-web-home-"));
    const { env: extra, undo } = setUp(home);
    try {
      assert.equal(run(extra).status, 0, name);
      const before = builds();
      write(`web/app/page${i}.hidden.tsx`, "export {};\n");
      assert.equal(run(extra).status, 0, name);
      assert.equal(builds() - before, 1, name);
    } finally {
      undo();
      rmSync(home, { recursive: true, force: true });
    }
  }
});

test("source maps asked for or no longer asked for build again", () => {
  run();
  const before = builds();
  assert.equal(run({ VELK_SOURCE_MAPS: "1" }).status, 0);
  assert.equal(run({ VELK_SOURCE_MAPS: "1" }).status, 0);
  assert.equal(run().status, 0);
  assert.equal(builds() - before, 2);
});

test("a failed build leaves no stamp, so the next run builds", () => {
  write("web/app/page.tsx", "export default 4;\n");
  const before = builds();
  assert.notEqual(run({ STUB_FAIL: "1" }).status, 0);
  assert.equal(run().status, 0);
  assert.equal(builds() - before, 1);
  assert.equal(run().status, 0);
  assert.equal(builds() - before, 1);
});

test("outside a git checkout every run builds and no stamp is kept", () => {
  const plain = mkdtempSync(path.join(os.tmpdir(), "velk-build-web-plain-"));
  try {
    execFileSync("cp", ["-r", file("scripts"), file("web"), file("app.config.json"), plain]);
    rmSync(path.join(plain, "web/out.stamp"), { force: true });
    const before = builds();
    for (let i = 0; i < 2; i++) {
      const r = spawnSync("scripts/build-web.sh", [], { cwd: plain, env: { ...env, GIT_CEILING_DIRECTORIES: path.dirname(plain) }, encoding: "utf8" });
      assert.equal(r.status, 0, r.stderr);
    }
    // The stub logs beside its working folder's parent: here the plain copy's.
    assert.equal(readFileSync(path.join(plain, "builds.log"), "utf8").split("\n").filter(Boolean).length, 2);
    assert.equal(builds(), before);
    assert.equal(existsSync(path.join(plain, "web/out.stamp")), false);
  } finally {
    rmSync(plain, { recursive: true, force: true });
  }
});

// The packing into the executable takes an export only as its list describes it.
const PACK_STORE = process.env.VELK_PACK_STORE ?? path.join(ROOT, "build/pack_store");
const damages = [
  ["a file other than the index deleted", () => unlinkSync(file("web/out/_next/static/app.js")), /\/_next\/static\/app\.js is missing/],
  ["a file changed", () => write("web/out/404.html", "edited\n"), /\/404\.html differs from the list/],
  ["a file added", () => write("web/out/stray.js", "x\n"), /\/stray\.js is not in the list/],
  ["the list deleted", () => unlinkSync(file("web/out.sha256")), /out\.sha256.* is missing or unreadable/],
  ["a link to the index added", () => symlinkSync(file("web/out/index.html"), file("web/out/copy.html")), /\/copy\.html is a link/],
  // Refused by its name alone: read whole, it would not fit the packer's memory limit below.
  ["a large file added", () => (write("web/out/large.bin", ""), truncateSync(file("web/out/large.bin"), 3 * 2 ** 30)), /\/large\.bin is not in the list/],
];

test("an export that does not match its list is not packed", () => {
  assert.ok(existsSync(PACK_STORE), `${PACK_STORE} is built by scripts/build.sh`);
  const pack = () =>
    spawnSync("sh", ["-c", 'ulimit -v 2000000 && exec "$@"', "pack", PACK_STORE, file("web/out"), file("store")], {
      encoding: "utf8",
    });
  for (const [name, damage, says] of damages) {
    assert.equal(run().status, 0, name);
    const whole = pack();
    assert.equal(whole.status, 0, `${name}, before: ${whole.stderr}`);
    damage();
    const r = pack();
    assert.notEqual(r.status, 0, name);
    assert.match(r.stderr, says, name);
    rmSync(file("web/out"), { recursive: true });
  }
});
