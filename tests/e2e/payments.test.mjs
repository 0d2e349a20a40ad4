// The payments page in the real window: a payment added inline is stored and survives a reload,
// one of its flags is posted to Tally from its cell, its narration reaches the system clipboard,
// and an edit in its row is stored once before it is deleted from its menu.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { ORIGIN, followLink, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
const yy = String(year).slice(2);
let app, session, server;
const skip = useProgram((started) => ({ session, server } = app = started), { seed: true });

const stored = async () => server.control("records", { kind: "BANK_PAYMENT", year });
const rowOf = (id) => `tr[data-row-id="${id}"]`;

const openPayments = () => followLink(session, "/bank-payments", "tbody tr[data-row-id]");

test("a payment added inline is listed and still there after a reload", { skip, timeout: 180000 }, async () => {
  await signIn(session);
  await openPayments();

  await session.clickButton("Add Record");
  await session.find('tr[data-slot="inline-row"] [data-field="pvNo"]');
  await session.type('tr[data-slot="inline-row"] [data-field="pvNo"]', "99001");
  await session.type('tr[data-slot="inline-row"] [data-field="pvDate"]', `0602${yy}`);
  await session.type('tr[data-slot="inline-row"] [data-field="chequeNo"]', "5150");
  await session.type('tr[data-slot="inline-row"] [data-field="chequeDate"]', `0602${yy}`);
  await session.type('tr[data-slot="inline-row"] td[data-column-id="favoredTo"] input', "Etisalat");
  await session.type('tr[data-slot="inline-row"] td[data-column-id="description"] input', "Phone lines");
  await session.type('tr[data-slot="inline-row"] [data-field="amount"]', "820");
  await session.type('tr[data-slot="inline-row"] [data-field="ref"]', "TEL-2\uE007");

  const created = await session.waitFor(async () => (await stored()).find((r) => r.pvNo === "99001"), "the stored payment", 30000);
  assert.equal(created.chequeNo, "005150");
  assert.equal(created.pvDate, `${year}-02-06T00:00:00.000Z`);
  assert.equal(created.favoredTo, "Etisalat");
  await session.find(`${rowOf(created.id)} td[data-column-id="pvNo"]`);

  await session.navigate(`${ORIGIN}/bank-payments`);
  await session.find(`${rowOf(created.id)}`, 30000);
  assert.equal(await session.text(`${rowOf(created.id)} td[data-column-id="chequeNo"]`), "005150");
  assert.equal(await session.text(`${rowOf(created.id)} td[data-column-id="pvDate"]`), `06/02/${yy}`);
});

test("a flag posted from its cell is ticked, and the narration is copied to the clipboard", { skip, timeout: 120000 }, async () => {
  const created = (await stored()).find((r) => r.pvNo === "99001");
  assert.ok(created, `the payment of the first test among ${(await stored()).map((r) => r.pvNo).slice(-5)}`);
  await session.waitFor(
    () => session.execute(`const b = document.querySelector(arguments[0]); if (!b || b.disabled) return false; b.click(); return true;`, [
      `${rowOf(created.id)} [data-flag-cell="BANK_ENTRY"] button[role="checkbox"]`,
    ]),
    "the bank entry box",
    20000,
  );
  await session.clickButton("Confirm & post");
  await session.waitFor(async () => (await stored()).find((r) => r.id === created.id)?.bankEntry === "Yes", "the posted flag", 20000);
  await session.waitFor(
    () => session.execute(`return document.querySelector(arguments[0])?.getAttribute("data-state") === "checked";`, [
      `${rowOf(created.id)} [data-flag-cell="BANK_ENTRY"] button[role="checkbox"]`,
    ]),
    "the ticked box",
    20000,
  );

  const narration = await session.execute(`return document.querySelector(arguments[0]).getAttribute("title");`, [
    `${rowOf(created.id)} [data-slot="narration-cell"] span[title]`,
  ]);
  assert.match(narration, /^CHQ# 005150 .* ISSUED TO Etisalat FOR Phone lines AED 820\.00$/);
  // A real click: the clipboard takes text only from a user's gesture.
  await session.click(`${rowOf(created.id)} [data-slot="narration-cell"] button`);
  const clip = await session.waitFor(() => {
    try {
      const text = execFileSync("xclip", ["-o", "-selection", "clipboard"], { env: { ...process.env, DISPLAY: app.display.display }, timeout: 5000 }).toString();
      return text === narration ? text : null;
    } catch {
      return null;
    }
  }, "the clipboard", 15000);
  assert.equal(clip, narration);
});

test("a payment left with Enter in its payee list is unchanged, edited in its row is stored once, and deleted from its menu is gone", { skip, timeout: 120000 }, async () => {
  const created = (await stored()).find((r) => r.pvNo === "99001");
  assert.ok(created, "the payment of the first test");
  const updates = () => server.auditLog.filter((e) => e.entityId === created.id && e.action === "UPDATE").length;
  const before = updates();

  // Opened from FAVORED TO, whose picker lists the ledgers at once: Enter keeps the payee.
  await session.click(`${rowOf(created.id)} td[data-column-id="favoredTo"]`);
  await session.find('[role="listbox"] [role="option"]');
  await session.keys([], ["\uE007"]);
  await session.waitFor(async () => (await session.text('tr[data-slot="inline-row"]')) === null, "the row closed", 20000);

  await session.click(`${rowOf(created.id)} td[data-column-id="description"]`);
  const box = 'tr[data-slot="inline-row"] td[data-column-id="description"] input';
  await session.find(box);
  // Typed as a user does once the opened row shows the stored text: everything chosen, the new
  // text over it, and Enter only once the box holds all of it.
  const boxValue = () => session.execute(`return document.querySelector(arguments[0])?.value ?? null;`, [box]);
  await session.waitFor(async () => (await boxValue()) === "Phone lines", "the opened description", 20000);
  await session.click(box);
  await session.keys(["\uE009"], ["a"]);
  await session.keys([], [..."Phone lines, February"]);
  await session.waitFor(async () => (await boxValue()) === "Phone lines, February", "the typed description", 20000);
  await session.keys([], ["\uE007"]);
  await session.waitFor(async () => (await stored()).find((r) => r.id === created.id)?.description === "Phone lines, February", "the stored edit", 20000);
  await session.waitFor(
    async () => (await session.text('tr[data-slot="inline-row"]')) === null && (await session.text(`${rowOf(created.id)} td[data-column-id="description"]`)) === "Phone lines, February",
    "the closed row showing the edit",
    20000,
  );
  // One update for the edit. That the 5 s delayed save is not sent after an Enter is the page's
  // clock's business, and is shown in the browser suite on that clock.
  assert.equal(updates(), before + 1);
  // The description went after the Enter on the same connection: no update carried a payee.
  const payee = server.received({ command: "update_bank_payment" }).filter((r) => r.params.id === created.id && "favoredTo" in r.params.request);
  assert.deepEqual(payee, []);
  assert.equal((await stored()).find((r) => r.id === created.id)?.favoredTo, "Etisalat");

  await session.click(`${rowOf(created.id)} [data-slot="row-actions"]`);
  const item = (text) =>
    session.waitFor(
      () => session.execute(`const i = [...document.querySelectorAll('[role="menuitem"]')].find((e) => e.textContent.trim() === arguments[0]); if (!i) return false; i.click(); return true;`, [text]),
      `the menu item ${text}`,
    );
  await item("Delete");
  await item("Confirm Delete?");
  await session.waitFor(async () => !(await stored()).some((r) => r.id === created.id), "the payment deleted on the server", 20000);
  await session.waitFor(async () => (await session.text(rowOf(created.id))) === null, "the row gone", 20000);
  assert.equal((await stored()).filter((r) => r.pvNo === "99001").length, 0);
});
