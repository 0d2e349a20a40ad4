// Administration in the real window: an administrator creates a user and hides a column from
// them; signed in as that user, the payments table no longer shows the column.
import { test } from "node:test";
import assert from "node:assert/strict";
import { followLink, saveShot, signIn, useProgram } from "./harness.mjs";

let session, server;
const skip = useProgram((app) => ({ session, server } = app), { seed: true });

const pathOf = async () => new URL(await session.url()).pathname;
const click = (css) => session.execute("document.querySelector(arguments[0]).click()", [css]);
const headerIds = () =>
  session.execute(`return [...document.querySelectorAll("thead th[data-column-id]")].map((th) => th.dataset.columnId)`);

async function paymentsHeaders() {
  await followLink(session, "/bank-payments", '[data-slot="record-table-box"] thead th[data-column-id]');
  return headerIds();
}

test("a column hidden from a new user is gone from that user's payments table", { skip, timeout: 180000 }, async () => {
  await signIn(session);
  // The administrator sees the column.
  assert.ok((await paymentsHeaders()).includes("amount"));

  await followLink(session, "/admin/users", '[data-slot="user-row"]');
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
  await saveShot(session, "desktop-admin-users.png");

  await click('button[aria-label="Log out"]');
  await session.waitFor(async () => (await pathOf()) === "/login", "the login page", 20000);
  await signIn(session, "2468");
  const shown = await paymentsHeaders();
  await saveShot(session, "desktop-restricted-payments.png");
  assert.ok(!shown.includes("amount"), `amount is hidden: ${shown}`);
  assert.ok(shown.includes("favoredTo"), `favoredTo is shown: ${shown}`);
});
