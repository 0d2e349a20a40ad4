// @vitest-environment node
// The console guard fails a jsdom file on a console.error it did not expect: also in a file that
// chose jsdom by a comment, for an error that came after its test had returned (naming where it
// came from) and for one from a timer left past the file's last hook.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const web = join(__dirname, "../..");
let dir: string;
let results: Record<string, { status: string; text: string }>;

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "velk-console-guard-"));
  const out = join(dir, "results.json");
  spawnSync("npx", ["vitest", "run", "--config", "tests/frame/console-guard/vitest.config.mts", "--pool=threads", "--maxWorkers=1", "--reporter=json", `--outputFile=${out}`], {
    cwd: web,
    encoding: "utf8",
    env: { ...process.env, NO_COLOR: "1" },
  });
  const report = JSON.parse(readFileSync(out, "utf8")) as { testResults: { name: string; status: string; message: string; assertionResults: { failureMessages: string[] }[] }[] };
  results = Object.fromEntries(
    report.testResults.map((f) => [f.name.split("/").pop()!, { status: f.status, text: [f.message, ...f.assertionResults.flatMap((a) => a.failureMessages)].join("\n") }]),
  );
}, 120_000);
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe("the console guard", () => {
  it.each([
    ["comment-jsdom.case.ts", "failed", "stray error in a jsdom file"],
    ["after-return.case.ts", "failed", 'Unexpected console.error after "returns before its error comes" had returned'],
    ["after-last-hook.case.ts", "failed", 'Unexpected console.error after "leaves a timer behind" had returned'],
    ["next-test.case.ts", "failed", 'Unexpected console.error from a timer "sets a timer that logs later" set, while "is running as the error comes" ran'],
    ["quiet.case.ts", "passed", ""],
    ["node.case.ts", "passed", ""],
  ])("%s %s", (file, status, text) => {
    expect(results[file]?.status).toBe(status);
    expect(results[file].text).toContain(text);
  });
});
