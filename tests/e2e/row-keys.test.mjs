// The open row's keys in the real window, where focus, selection and blur come in the engine's
// own order: Escape after typing asks and stores nothing (Stay gives the box back), a click followed at once by typing
// replaces the stored amount, another user's push before the first key is not typed into, and
// focus leaving the row from its buttons or a dialog of its own comes back and closes it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { followLink, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
let session, server;
const skip = useProgram((started) => ({ session, server } = started), { seed: true });

const stored = async () => server.control("records", { kind: "BANK_PAYMENT", year });
const amountOf = async (id) => (await stored()).find((r) => r.id === id)?.amount;
const amountCell = (id) => `tr[data-row-id="${id}"] td[data-column-id="amount"]`;
const BOX = 'tr[data-slot="inline-row"] td[data-column-id="amount"] input';
const rowClosed = async () => (await session.text('tr[data-slot="inline-row"]')) === null;
const boxFocused = () => session.execute("return document.activeElement === document.querySelector(arguments[0]);", [BOX]);
const ENTER = "\uE007";
// The listed amount without its group separators (the engine's locale decides them).
const listed = (text) => (text ?? "").replace(/[^\d.]/g, "");
const ESCAPE = "\uE00C";

// Another user's save of the payment's amount, pushed to the window.
async function setAmount(id, amount) {
  const record = (await stored()).find((r) => r.id === id);
  const saved = { ...record, amount, updatedAt: new Date().toISOString() };
  await server.control("records", { kind: "BANK_PAYMENT", records: [saved] });
  server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: saved, id: saved.id, client_id: "another-window" });
}

// Each test on a payment of its own, its amount set to 1462.
async function paymentAt(n) {
  const id = (await stored()).sort((a, b) => Number(b.slNo) - Number(a.slNo))[n].id;
  await setAmount(id, 1462);
  await session.waitFor(async () => listed(await session.text(amountCell(id))) === "1462.00", "the listed 1462", 20000);
  return id;
}

test("Escape after typing asks, and Discard stores nothing", { skip, timeout: 120000 }, async () => {
  await signIn(session);
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
  const id = await paymentAt(1);
  await session.click(amountCell(id));
  await session.waitFor(boxFocused, "the focused amount", 20000);
  await session.keys([], [..."9999", ESCAPE]);
  await session.findButton("Discard", 20000);
  assert.equal(await amountOf(id), 1462);
  await session.clickButton("Discard");
  await session.waitFor(rowClosed, "the row closed", 20000);
  assert.equal(await amountOf(id), 1462);
  assert.equal(listed(await session.text(amountCell(id))), "1462.00");
});

test("Stay after Escape gives the box back with the typed amount, and a click out of the row then saves it once", { skip, timeout: 120000 }, async () => {
  const id = await paymentAt(5);
  const updates = () => server.received({ command: "update_bank_payment" }).filter((r) => r.params.id === id).length;
  const before = updates();
  await session.click(amountCell(id));
  await session.waitFor(boxFocused, "the focused amount", 20000);
  await session.keys([], [..."9999", ESCAPE]);
  await session.findButton("Stay", 20000);
  await session.clickButton("Stay");
  await session.waitFor(boxFocused, "the focus back in the amount", 20000);
  assert.equal(await session.execute("return document.querySelector(arguments[0]).value;", [BOX]), "9999");
  assert.equal(await amountOf(id), 1462);
  await session.click("main h1");
  await session.waitFor(rowClosed, "the row closed", 20000);
  assert.equal(await amountOf(id), 9999);
  assert.equal(updates() - before, 1);
});

test("a click followed at once by typing replaces the stored amount", { skip, timeout: 120000 }, async () => {
  const id = await paymentAt(2);
  await session.clickThenKeys(amountCell(id), [..."1500", ENTER]);
  await session.waitFor(async () => (await amountOf(id)) !== 1462 && (await rowClosed()), "the saved amount", 20000);
  assert.equal(await amountOf(id), 1500);
});

test("another user's push before the first key is held, and the keys replace what the box showed", { skip, timeout: 120000 }, async () => {
  const id = await paymentAt(3);
  await session.click(amountCell(id));
  await session.waitFor(boxFocused, "the focused amount", 20000);
  await setAmount(id, 7770);
  const told = () => session.execute(`return [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes("AMOUNT is now 7,770.00"));`);
  await session.waitFor(told, "the user told of 7770", 20000);
  assert.equal(await session.execute("return document.querySelector(arguments[0]).value;", [BOX]), "1462");
  await session.keys([], [..."1500", ENTER]);
  await session.waitFor(async () => (await amountOf(id)) !== 7770 && (await rowClosed()), "the saved amount", 20000);
  assert.equal(await amountOf(id), 1500);
});

test("Tab from a deposit's AMOUNT onto the row's button saves it once, and a click out of the row closes the row", { skip, timeout: 120000 }, async () => {
  const deposits = async () => server.control("records", { kind: "BANK_DEPOSIT", year });
  const cellOf = (id) => `tr[data-row-id="${id}"] td[data-column-id="amount"]`;
  await followLink(session, "/bank-daily-deposits", '[data-slot="bank-daily-deposits"] tbody tr[data-row-id]');
  const record = (await deposits()).sort((a, b) => String(b.date).localeCompare(String(a.date)))[0];
  const saved = { ...record, amount: 1462, updatedAt: new Date().toISOString() };
  await server.control("records", { kind: "BANK_DEPOSIT", records: [saved] });
  server.push("DATA_CHANGED", { type: "BankDailyDeposit", action: "update", data: saved, id: saved.id, client_id: "another-window" });
  await session.waitFor(async () => listed(await session.text(cellOf(record.id))) === "1462.00", "the listed 1462", 20000);
  const updates = () => server.received({ command: "update_bank_daily_deposit" }).length;
  const before = updates();
  await session.clickThenKeys(cellOf(record.id), [..."1500", "\uE004"]);
  const amount = async () => (await deposits()).find((r) => r.id === record.id)?.amount;
  await session.waitFor(async () => (await amount()) === 1500, "the saved amount", 20000);
  const onRowButton = () => session.execute(`const a = document.activeElement; return a?.tagName === "BUTTON" && !!a.closest('tr[data-slot="inline-row"]');`);
  await session.waitFor(onRowButton, "the focus on the row's button", 20000);
  await session.click("main h1");
  await session.waitFor(rowClosed, "the row closed", 20000);
  assert.equal(await amount(), 1500);
  assert.equal(updates() - before, 1);
});

test("a document's viewer opened from the open row holds it, gives the focus back to the chip, and a click out of the row then closes it", { skip, timeout: 120000 }, async () => {
  await followLink(session, "/bank-payments", "tbody tr[data-row-id]");
  const id = await paymentAt(4);
  const all = [...(await stored()), ...(await server.control("records", { kind: "BANK_PAYMENT", year: year - 1 }))];
  const page = all.flatMap((r) => r.documents ?? [])[0];
  await setAmount(id, 1462);
  const record = (await stored()).find((r) => r.id === id);
  const withPage = { ...record, documents: [page], updatedAt: new Date().toISOString() };
  await server.control("records", { kind: "BANK_PAYMENT", records: [withPage] });
  server.push("DATA_CHANGED", { type: "BankPayment", action: "update", data: withPage, id, client_id: "another-window" });
  const CHIP = 'tr[data-slot="inline-row"] [data-slot="row-documents"] [data-testid="attachment-chip"]';
  const viewerOpen = async () => (await session.execute(`return document.querySelector('[data-testid="document-viewer"]') !== null;`)) === true;
  const updates = () => server.received({ command: "update_bank_payment" }).filter((r) => r.params.id === id).length;
  const before = updates();
  await session.waitFor(async () => (await session.execute(`return document.querySelector('tr[data-row-id="${id}"] td[data-column-id="docs"] [data-slot="attachment-chip"]') !== null;`)) === true, "the chip listed", 20000);

  // The pointer moves onto the cell and the chip only where the window shows them: each is
  // scrolled into view first, as the user would (the documents column lies past the right edge).
  await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center', inline: 'center' });", [amountCell(id)]);
  await session.clickThenKeys(amountCell(id), [..."1500"]);
  await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'nearest', inline: 'center' });", [CHIP]);
  await session.click(CHIP);
  await session.waitFor(viewerOpen, "the viewer", 20000);
  await session.waitFor(async () => (await amountOf(id)) === 1500, "the amount saved as the box was left", 20000);
  assert.equal(await rowClosed(), false);

  await session.keys([], [ESCAPE]);
  await session.waitFor(async () => !(await viewerOpen()), "the viewer closed", 20000);
  await session.waitFor(() => session.execute("return document.activeElement === document.querySelector(arguments[0]);", [CHIP]), "the focus back on the chip", 20000);
  assert.equal(await rowClosed(), false);

  await session.click("main h1");
  await session.waitFor(rowClosed, "the row closed", 20000);
  assert.equal(await amountOf(id), 1500);
  assert.equal(updates() - before, 1);
});
