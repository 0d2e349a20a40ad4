// A bank statement dropped on the real window through the X server: read by the native side,
// parsed in the page's worker (served by our scheme), checked and imported on the test server.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { ORIGIN, dragFiles, signIn, useProgram } from "./harness.mjs";
import { sampleStatement } from "../../web/tests/statements/fixtures.mjs";

let display, session, server, dir;
const skip = useProgram((app) => {
  ({ display, session, server } = app);
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  dir = mkdtempSync(path.join(os.tmpdir(), "velk-statement-"));
});
after(() => dir && rmSync(dir, { recursive: true, force: true }));

const bodyText = () => session.execute("return document.body.innerText");
const waitText = async (text, timeoutMs = 20000) => {
  try {
    await session.waitFor(async () => (await bodyText()).includes(text), `"${text}"`, timeoutMs);
  } catch (err) {
    err.message += `\npage text: ${await bodyText()}`;
    throw err;
  }
};

// The page subscribes to drops while it loads; the native side learns of the new document on
// another path than the page's calls, and must not forget what the page asked for meanwhile.
test("a statement dropped first thing on a freshly loaded page reaches the page's listener", { skip, timeout: 120000 }, async () => {
  await signIn(session);
  const file = path.join(dir, "CBD statement feb.xls");
  writeFileSync(file, sampleStatement("biff8"));
  for (let load = 0; load < 3; load++) {
    await session.navigate(`${ORIGIN}/bank-reconciliation`);
    await session.findButton("Import statement", 20000);
    await dragFiles(display.display, [file]);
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
  await dragFiles(display.display, [file, path.join(dir, "second.xlsx")]);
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
  await dragFiles(display.display, [file]);
  await waitText("4 duplicates");
  await waitText("Import 0 lines");
});
