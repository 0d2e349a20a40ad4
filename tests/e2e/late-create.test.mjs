// The payments page in the real window when the server answers a create after the page's 30 s
// wait: the row says it has no answer yet and sends nothing more, and the late answer closes it
// on the one stored payment.
import { test } from "node:test";
import assert from "node:assert/strict";
import { followLink, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
const yy = String(year).slice(2);
let session, server;
const skip = useProgram((app) => ({ session, server } = app), { seed: true });

const inRow = (field) => `tr[data-slot="inline-row"] [data-field="${field}"]`;
const creates = () => server.received({ command: "create_bank_payment" }).length;
const toastSays = (text) => session.execute(`return [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes(arguments[0]))`, [text]);

// Everything the page sent so far has reached the server: a push makes it read its inbox, and
// that request comes behind the earlier ones on the connection.
async function receivedSoFar() {
  const reads = () => server.received({ command: "get_action_items" }).length;
  const before = reads();
  server.push("ACTION_ITEMS_CHANGED", {});
  await session.waitFor(async () => reads() > before, "the inbox read after the push", 20000);
}

test("a payment answered after the page's 30 s wait is stored once: Enter meanwhile sends nothing, and the late answer closes the row", { skip, timeout: 240000 }, async () => {
  await signIn(session);
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
  // The server holds the create until the test lets it answer.
  let answer;
  const answered = new Promise((r) => (answer = r));
  const real = server.commands.get("create_bank_payment").handler;
  server.script("create_bank_payment", { fn: async (ctx) => (await answered, real(ctx)) }, { times: 1 });

  const serials = server.received({ command: "get_next_slno" }).length;
  await session.clickButton("Add Record");
  await session.find(inRow("pvNo"), 30000);
  await session.waitFor(async () => server.received({ command: "get_next_slno" }).length > serials, "the serial number asked", 20000);
  await session.type(inRow("pvNo"), "99301");
  await session.type(inRow("pvDate"), `0702${yy}`);
  await session.type(inRow("chequeNo"), "5301");
  await session.type(inRow("chequeDate"), `0702${yy}\uE007`);
  await server.waitForCommand("create_bank_payment", { timeoutMs: 30000 });

  await session.waitFor(() => toastSays("The server has not answered yet"), "the row saying it has no answer yet", 90000);
  assert.ok(await session.execute(`return document.querySelector('tr[data-slot="inline-row"]') !== null`), "the row stays open");
  await session.type(inRow("chequeDate"), "\uE007");
  await receivedSoFar();
  assert.equal(creates(), 1);

  answer();
  await session.waitFor(async () => (await session.execute(`return document.querySelector('tr[data-slot="inline-row"]') === null`)) === true, "the row closed", 60000);
  const made = (await server.control("records", { kind: "BANK_PAYMENT", year })).filter((r) => r.pvNo === "99301");
  assert.equal(made.length, 1);
  assert.equal(made[0].createdBy, "Admin");
  assert.equal(creates(), 1);
  await session.find(`tr[data-row-id="${made[0].id}"]`, 20000);
});
