// The harness's own cleanup: a home is removed even while the program's processes still write
// their caches into it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { test } from "node:test";

import { freshHome } from "./harness.mjs";

// Like the GPU process after the window closed: files keep appearing in the shader cache for a
// while after the test is done with the program.
const WRITER = `
const fs = require("node:fs");
const dir = process.env.HOME + "/.cache/mesa_shader_cache";
fs.mkdirSync(dir, { recursive: true });
process.stdout.write("ready\\n");
const end = Date.now() + 400;
for (let i = 0; Date.now() < end; i++) {
  try { fs.mkdirSync(dir, { recursive: true }); fs.writeFileSync(dir + "/" + i, "x"); } catch {}
}
`;

test("a home is removed while a process of the program still writes into it", async () => {
  for (let round = 0; round < 2; round++) {
    const home = freshHome();
    const writer = spawn(process.execPath, ["-e", WRITER], { env: { ...process.env, ...home.env } });
    await new Promise((resolve) => writer.stdout.once("data", resolve));
    await home.remove();
    assert.equal(existsSync(home.home), false);
  }
});
