// A bank statement dropped on the real window through the X server: read by the native side,
// parsed in the page's worker (served by our scheme), checked and imported on the test server.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { BINARY, ORIGIN, ROOT, startProgram } from "./harness.mjs";
import { sampleStatement } from "../../web/tests/statements/fixtures.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;
let app, display, session, server, dir;

before(async () => {
  if (skip) return;
  app = await startProgram();
  ({ display, session, server } = app);
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  dir = mkdtempSync(path.join(os.tmpdir(), "velk-statement-"));
});

after(async () => {
  await app?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const pathOf = async () => new URL(await session.url()).pathname;
const bodyText = () => session.execute("return document.body.innerText");
const waitText = async (text, timeoutMs = 20000) => {
  try {
    await session.waitFor(async () => (await bodyText()).includes(text), `"${text}"`, timeoutMs);
  } catch (err) {
    err.message += `\npage text: ${await bodyText()}`;
    throw err;
  }
};

// Carries the files from a drag source at the top left onto the window with the pointer.
async function dragOntoWindow(files) {
  const env = { ...process.env, DISPLAY: display.display };
  const source = spawn(path.join(ROOT, "build/e2e_drag_source"), files, { env, stdio: "ignore" });
  try {
    await new Promise((r) => setTimeout(r, 1000));
    const x = (...args) => execFileSync("xdotool", args, { env });
    x("mousemove", "100", "100");
    x("mousedown", "1");
    for (let i = 1; i <= 20; i++) {
      x("mousemove", String(100 + i * 30), String(100 + i * 15));
      await new Promise((r) => setTimeout(r, 50));
    }
    x("mouseup", "1");
    await new Promise((r) => setTimeout(r, 500));
  } finally {
    source.kill();
  }
}

async function signIn() {
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => (await pathOf()) === "/login", "the login page", 40000);
  await session.type("#pin", "1234");
  await session.clickButton("Sign In");
  await session.waitFor(async () => (await pathOf()) === "/dashboard", "/dashboard", 20000);
}

// The page subscribes to drops while it loads; the native side learns of the new document on
// another path than the page's calls, and must not forget what the page asked for meanwhile.
test("a statement dropped first thing on a freshly loaded page reaches the page's listener", { skip, timeout: 120000 }, async () => {
  await signIn();
  const file = path.join(dir, "CBD statement feb.xls");
  writeFileSync(file, sampleStatement("biff8"));
  for (let load = 0; load < 3; load++) {
    await session.navigate(`${ORIGIN}/bank-reconciliation`);
    await session.findButton("Import statement", 20000);
    await dragOntoWindow([file]);
    await waitText("4 statement lines found in CBD statement feb.xls");
  }
});

test("a statement dropped on the reconciliation page is previewed and imported", { skip, timeout: 120000 }, async () => {
  await session.navigate(`${ORIGIN}/bank-reconciliation`);
  await session.findButton("Import statement", 20000);

  const file = path.join(dir, "CBD statement jan.xls");
  writeFileSync(file, sampleStatement("biff8"));
  await session.clickButton("Import statement");
  await waitText("Drag & drop your statement here");
  await dragOntoWindow([file, path.join(dir, "second.xlsx")]);
  await waitText("4 statement lines found in CBD statement jan.xls");
  await waitText("Period 01/01/25 → 31/01/25 · Account 1012345678901");
  await waitText("4 new");
  await session.clickButton("Import 4 lines");
  await waitText("Imported 4 new lines");
  const lines = server.statements.linesOf(2025);
  assert.deepEqual(lines.map((l) => [l.valueDate.slice(0, 10), l.txnType, l.debit ?? l.credit]), [
    ["2025-01-01", "Debit", 1250.5],
    ["2025-01-05", "Credit", 9800],
    ["2025-01-10", "Debit", 310],
    ["2025-01-12", "Credit", 5000],
  ]);
  assert.equal(lines[0].sourceFile, "CBD statement jan.xls");

  // Dropped again with the dialog open: every line is already held.
  await session.clickButton("Import statement");
  await dragOntoWindow([file]);
  await waitText("4 duplicates");
  await waitText("Import 0 lines");
});
