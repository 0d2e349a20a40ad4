// Administration in the real window: an administrator creates a user and hides a column from
// them; signed in as that user, the payments table no longer shows the column.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { BINARY, ORIGIN, startProgram } from "./harness.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;
let app, session, server;

before(async () => {
  if (skip) return;
  app = await startProgram();
  ({ session, server } = app);
  server.seed();
});

after(() => app?.stop());

const pathOf = async () => new URL(await session.url()).pathname;
const shot = async (name) => {
  const dir = process.env.VELK_SHOTS_DIR;
  if (dir) writeFileSync(path.join(dir, name), Buffer.from(await session.screenshot(), "base64"));
};
const click = (css) => session.execute("document.querySelector(arguments[0]).click()", [css]);
const headerIds = () =>
  session.execute(`return [...document.querySelectorAll("thead th[data-column-id]")].map((th) => th.dataset.columnId)`);

async function signIn(pin) {
  await session.navigate(`${ORIGIN}/login`);
  await session.type("#pin", pin);
  await session.clickButton("Sign In");
  await session.waitFor(async () => (await pathOf()) === "/dashboard", "/dashboard", 30000);
}

async function paymentsHeaders() {
  await session.execute(`document.querySelector('a[href="/bank-payments"]').click()`);
  await session.find('[data-slot="record-table-box"] thead th[data-column-id]', 30000);
  return headerIds();
}

test("a column hidden from a new user is gone from that user's payments table", { skip, timeout: 180000 }, async () => {
  await signIn("1234");
  // The administrator sees the column.
  assert.ok((await paymentsHeaders()).includes("amount"));

  await session.execute(`document.querySelector('a[href="/admin/users"]').click()`);
  await session.find('[data-slot="user-row"]', 30000);
  await click('button[aria-label="Add user"]');
  await session.type("input[placeholder='User Name']", "Dina");
  await session.type("input[placeholder='4-Digit PIN']", "2468");
  await session.clickButton("Save");
  await session.waitFor(
    async () => (await session.text('[data-slot="user-row"][data-selected="true"]'))?.includes("Dina"),
    "Dina selected",
    20000,
  );
  await click('[role="tabpanel"] [data-slot="column-tile"][data-column="amount"]');
  const dina = () => [...server.users.values()].find((u) => u.name === "Dina");
  await session.waitFor(() => dina()?.permissions?.length === 1, "Dina's permissions saved", 20000);
  assert.equal(dina().permissions[0].tableId, "bank-payments");
  assert.ok(!dina().permissions[0].allowedColumns.includes("amount"));
  assert.ok(dina().permissions[0].allowedColumns.includes("favoredTo"));
  await shot("desktop-admin-users.png");

  await click('button[aria-label="Log out"]');
  await session.waitFor(async () => (await pathOf()) === "/login", "the login page", 20000);
  await signIn("2468");
  const shown = await paymentsHeaders();
  await shot("desktop-restricted-payments.png");
  assert.ok(!shown.includes("amount"), `amount is hidden: ${shown}`);
  assert.ok(shown.includes("favoredTo"), `favoredTo is shown: ${shown}`);
});
