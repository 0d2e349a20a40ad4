// The reconciliation page in the real window against the demonstration: both statement months
// show, and a line matched by hand there is still matched after the page is loaded again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { BINARY, ORIGIN, startProgram } from "./harness.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;
const year = new Date().getFullYear();
let app, session, server;

before(async () => {
  if (skip) return;
  app = await startProgram();
  ({ session, server } = app);
  server.seed();
});

after(() => app?.stop());

const bodyText = () => session.execute("return document.body.innerText");
const waitText = (text, timeoutMs = 30000) => session.waitFor(async () => (await bodyText()).includes(text), `"${text}"`, timeoutMs);
const badgeOf = (id) => `tr[data-row-id="${id}"] [data-slot="status-badge"]`;
const click = (css) => session.execute("document.querySelector(arguments[0]).click(); return true", [css]);

async function openPage(search) {
  await session.execute(`document.querySelector('a[href="/bank-reconciliation"]').click()`);
  await waitText("CBD statement lines matched against payments, receipts and deposits.");
  await session.type('input[placeholder="Search lines…"]', search);
}

test("the demonstration months show, and a manual match stays after a reload", { skip, timeout: 180000 }, async () => {
  await session.navigate(`${ORIGIN}/login`);
  await session.type("#pin", "1234");
  await session.clickButton("Sign In");
  await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 30000);

  await session.execute(`document.querySelector('a[href="/bank-reconciliation"]').click()`);
  await waitText(`— Feb ${year} —`);
  const total = server.statements.allLines().length;
  await waitText(`of ${total} lines · year ${year}`);
  assert.deepEqual([...new Set(server.statements.allLines().map((l) => l.valueDate.slice(5, 7)))].sort(), ["01", "02"]);

  // A February cheque the server would match by itself, matched here by hand instead.
  const preview = server.commands.get("preview_reconciliation").handler({ params: {} });
  const proposal = preview.auto.find((p) => p.entityType === "BANK_PAYMENT");
  assert.ok(proposal, "the demonstration has a cheque to match");
  const line = server.statements.findLine(proposal.statementId);
  await session.type('input[placeholder="Search lines…"]', line.chequeNo);
  await session.find(badgeOf(line.id), 20000);
  assert.equal(await session.text(badgeOf(line.id)), "Pending");
  await click(badgeOf(line.id));
  await session.type('[data-slot="manual-match"] input[placeholder="Search party, cheque, ref, amount…"]', line.chequeNo);
  await session.find('[data-slot="manual-match"] [data-slot="candidate"]', 30000);
  await click('[data-slot="manual-match"] [data-slot="candidate"]');
  await session.clickButton("Confirm match");
  await session.waitFor(async () => (await session.text(badgeOf(line.id))) === "Done", "the line shown as matched", 20000);
  assert.equal(server.statements.links.get(line.id)?.entityId, proposal.entityId);

  // Loaded again from the start: the server's link shows.
  await session.navigate(`${ORIGIN}/dashboard`);
  await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 30000);
  await openPage(line.chequeNo);
  await session.waitFor(async () => (await session.text(badgeOf(line.id))) === "Done", "the line still matched", 30000);
  assert.match(await session.text(`tr[data-row-id="${line.id}"]`), /BP/);
});
