// The receipts and daily deposits pages in the real window: one receipt and one deposit added
// inline are stored and listed, and a refused first list offers Retry.
import { test } from "node:test";
import assert from "node:assert/strict";
import { followLink, signIn, useProgram } from "./harness.mjs";

const year = new Date().getFullYear();
const yy = String(year).slice(2);
let session, server;
const skip = useProgram((app) => ({ session, server } = app), { seed: true });

const stored = async (kind) => server.control("records", { kind, year });
const rowOf = (id) => `tr[data-row-id="${id}"]`;
const inRow = (field) => `tr[data-slot="inline-row"] [data-field="${field}"]`;

// Waits for the page's own rows, not those of the page it left.
const open = (path, slot) => followLink(session, path, `[data-slot="${slot}"] tbody tr[data-row-id]`);

test("a receipt added inline is stored and listed", { skip, timeout: 120000 }, async () => {
  await signIn(session);
  await open("/bank-receipts", "bank-receipts");

  await session.clickButton("Add Record");
  await session.find(inRow("chequeNo"), 30000);
  await session.type(inRow("chequeNo"), "8123");
  await session.type(inRow("chequeDate"), `0702${yy}`);
  await session.type(inRow("depDate"), `0802${yy}`);
  await session.type('tr[data-slot="inline-row"] td[data-column-id="party"] input', "Gulf Retail LLC");
  await session.type(inRow("amount"), "4300");
  await session.type(inRow("billNo"), "0451\uE007");

  const created = await session.waitFor(async () => (await stored("BANK_RECEIPT")).find((r) => r.chequeNo === "008123"), "the stored receipt", 30000);
  assert.equal(created.billNo, "451");
  assert.equal(created.depDate, `${year}-02-08T00:00:00.000Z`);
  assert.equal(created.narration, `CHQ# 008123 DT: 07/02/${yy} RECEIVED FROM Gulf Retail LLC DEPOSITED ON 08/02/${yy} AED 4,300.00`);
  await session.find(`${rowOf(created.id)} td[data-column-id="chequeNo"]`, 20000);
  assert.equal(await session.text(`${rowOf(created.id)} td[data-column-id="depDate"]`), `08/02/${yy}`);
});

test("a deposit added inline is stored under the row's own id and listed", { skip, timeout: 120000 }, async () => {
  await open("/bank-daily-deposits", "bank-daily-deposits");
  await session.clickButton("Add Record");
  await session.find(inRow("salesCashDate"), 30000);
  // The row opens on today's date; the cash is of the two days before.
  const day = (n) => {
    const d = new Date();
    d.setDate(d.getDate() - n);
    return d;
  };
  const typed = (d) => `${String(d.getDate()).padStart(2, "0")}${String(d.getMonth() + 1).padStart(2, "0")}${String(d.getFullYear()).slice(2)}`;
  const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  await session.type(inRow("salesCashDate"), `${typed(day(2))},${typed(day(1))}`);
  await session.type(inRow("amount"), "615\uE007");

  const created = await session.waitFor(async () => (await stored("BANK_DEPOSIT")).find((r) => r.amount === 615), "the stored deposit", 30000);
  // The server keeps the id the row sent (it makes one up only for a create without one).
  const [sent] = server.received({ command: "create_bank_daily_deposit" }).filter((r) => r.params.request?.amount === 615);
  assert.match(sent.params.request.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(created.id, sent.params.request.id);
  assert.equal(created.salesCashDate, `${iso(day(2))},${iso(day(1))}`);
  await session.find(`${rowOf(created.id)} [data-slot="sales-cash-chip"]`, 20000);
});

test("a refused first list shows the refusal with Retry, and the retry lists the rows", { skip, timeout: 120000 }, async () => {
  const asked = () => server.received({ command: "get_bank_receipts" }).length;
  const before = asked();
  server.script("get_bank_receipts", { error: "database is locked" }, { times: 1 });
  await followLink(session, "/bank-receipts", '[data-slot="bank-receipts"] [data-slot="error-display"]');
  assert.equal(await session.text('[data-slot="error-display"] h2'), "Failed to load bank receipts");
  assert.equal(await session.text('[data-slot="error-display"] p'), "database is locked");
  await session.clickButton("Retry");
  await session.find('[data-slot="bank-receipts"] tbody tr[data-row-id]', 30000);
  assert.equal(asked(), before + 2);
});

test("a receipt whose create lost its answer is stored once, and its row closes on it", { skip, timeout: 120000 }, async () => {
  await open("/bank-receipts", "bank-receipts");
  // The server stores the create, then the connection drops before the answer goes out.
  await server.control("script", { command: "create_bank_receipt", reply: { swallow: true, terminateAfter: true }, times: 1 });
  const creates = async () => (await server.control("received", { command: "create_bank_receipt" })).length;
  const sent = await creates();
  await session.clickButton("Add Record");
  await session.find(inRow("chequeNo"), 30000);
  await session.type(inRow("chequeNo"), "8124");
  await session.type(inRow("chequeDate"), `0702${yy}`);
  await session.type(inRow("amount"), "77\uE007");

  await session.waitFor(async () => (await session.execute(`return document.querySelector('tr[data-slot="inline-row"]') === null`)) === true, "the row closed", 60000);
  assert.equal((await stored("BANK_RECEIPT")).filter((r) => r.chequeNo === "008124").length, 1);
  assert.equal(await creates(), sent + 1);
});
