// Tally over a real WebSocket on loopback: ledger filters, voucher previews and their guards,
// posts and reverts with their pushes, and what only an administrator may do.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";

import { startTestServer } from "./server.mjs";
import { barrier, clientPool, ok, pushOf } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);

before(async () => {
  server = await startTestServer({ port: 0, controlPort: 0, seed: true });
});
after(async () => {
  clients.closeAll();
  await server?.close();
});

/** A connection signed in as the administrator unless another PIN (or null) is given. */
const connect = (pin = "1234") => clients.connect(pin);

// What the web's edge checks require of each answer.
const isId = (v) => typeof v === "number" || typeof v === "string";
const maybe = (type) => (v) => v === null || v === undefined || typeof v === type;
function checkLedger(l) {
  assert.ok(isId(l.id) && typeof l.name === "string" && maybe("string")(l.parentGroup) && maybe("number")(l.closingBalance), JSON.stringify(l));
}
function checkPreview(p) {
  assert.ok(Array.isArray(p.lines));
  for (const l of p.lines) assert.ok(typeof l.ledger === "string" && typeof l.amount === "number" && ["Debit", "Credit"].includes(l.side), JSON.stringify(l));
  assert.ok(Array.isArray(p.warnings) && p.warnings.every((w) => typeof w === "string"));
  assert.ok(Array.isArray(p.guardErrors) && p.guardErrors.every((w) => typeof w === "string"));
  assert.equal(typeof p.willBeBlocked, "boolean");
  assert.ok(typeof p.voucherType === "string" && maybe("string")(p.voucherNumber) && maybe("string")(p.narration));
}
function checkResult(r) {
  assert.equal(typeof r.status, "string");
  assert.ok(r.ledgerRow === null || r.ledgerRow === undefined || isId(r.ledgerRow.id));
  assert.ok(Array.isArray(r.warnings) && maybe("string")(r.error));
}

const FIXTURE_LEDGERS = [
  { name: "Emirates NBD Current A/c", parentGroup: "Bank Accounts", closingBalance: -1000 },
  { name: "Acme Supplies", parentGroup: "Sundry Creditors", closingBalance: 500.5 },
  { name: "Office Rent", parentGroup: "Indirect Expenses", closingBalance: null },
  { name: "Northwind Traders", parentGroup: "Sundry Debtors", closingBalance: -9800 },
  { name: "Interest Received", parentGroup: "Indirect Incomes", closingBalance: 12 },
  { name: "PDC Payable", parentGroup: "Current Liabilities", closingBalance: 0 },
  { name: "Bank Charges", parentGroup: "Indirect Expenses", closingBalance: -26.25 },
];

let admin;
let clerk;
let watcher;
beforeEach(async () => {
  await server.control("tally-settings", { settings: { enabled: true, extraLedgers: [] } });
  await server.control("tally-ledgers", { ledgers: FIXTURE_LEDGERS });
  admin ??= await connect("1234");
  clerk ??= await connect("5678");
  watcher ??= await connect("1234");
});

async function makeRecord(kind, fields) {
  const command = kind === "BANK_PAYMENT" ? "create_bank_payment" : "create_bank_receipt";
  return ok(await admin.call(command, { request: { year: 2024, amount: 1000, ...fields } }));
}
const preview = (conn, entityType, entityId, flagKind) => conn.call("tally_preview_post", { request: { entityType, entityId, flagKind } });

test("the seeded server lists real ledgers and has posting on", async () => {
  const fresh = await startTestServer({ port: 0, seed: true });
  try {
    const names = fresh.tally.ledgers.map((l) => l.name);
    for (const name of ["Emirates NBD Current A/c", "HDFC Bank Current A/c", "Acme Supplies", "Northwind Traders", "Office Rent", "PDC Payable"]) {
      assert.ok(names.includes(name), name);
    }
    assert.equal(fresh.tally.settings.enabled, true);
    assert.ok(names.includes(fresh.tally.settings.bankLedger));
  } finally {
    await fresh.close();
  }
  const bare = await startTestServer({ port: 0 });
  try {
    assert.deepEqual(bare.tally.ledgers, []);
    assert.equal(bare.tally.settings.enabled, false);
  } finally {
    await bare.close();
  }
});

test("ledgers are listed per filter by their parent group", async () => {
  const cases = [
    [undefined, FIXTURE_LEDGERS.map((l) => l.name)],
    ["payment", ["Acme Supplies", "Office Rent", "Bank Charges"]],
    ["receipt", ["Northwind Traders", "Interest Received"]],
    ["Payment", ["Acme Supplies", "Office Rent", "Bank Charges"]],
  ];
  for (const [filter, names] of cases) {
    const list = ok(await clerk.call("list_tally_ledgers", { filter }));
    list.forEach(checkLedger);
    assert.deepEqual(list.map((l) => l.name), names, String(filter));
  }
  // A ledger named in the settings' extra list joins both filters.
  await server.control("tally-settings", { settings: { extraLedgers: ["PDC Payable"] } });
  assert.ok(ok(await clerk.call("list_tally_ledgers", { filter: "payment" })).some((l) => l.name === "PDC Payable"));
  const bad = await clerk.call("list_tally_ledgers", { filter: "expenses" });
  assert.equal(bad.status, "error");
  assert.equal(bad.error.code, 400);
});

test("a ledger sync over the control port replaces the list and tells every connection", async () => {
  const since = watcher.pushes.length;
  const body = JSON.stringify({ ledgers: [{ name: "Mashreq Bank A/c", parentGroup: "Bank Accounts" }, { name: "Etisalat", parentGroup: "Sundry Creditors" }] });
  const status = await new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port: server.controlPort, method: "POST", path: "/__control/tally-ledgers", headers: { "content-type": "application/json" } }, (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => resolve(JSON.parse(text)));
    });
    req.on("error", reject);
    req.end(body);
  });
  assert.equal(status.status, "OK");
  assert.equal(status.ledgerCount, 2);
  assert.equal(status.paymentCount, 1);
  // Pushes of the fixture's own sync may still be on their way, so the wait names this one.
  await pushOf(watcher, "TALLY_SYNC_DONE", since, (d) => d.ledgerCount === 2 && d.paymentCount === 1);
  await pushOf(watcher, "TALLY_LEDGERS_CHANGED", since, (d) => d.ledgerCount === 2);
  assert.deepEqual(ok(await clerk.call("list_tally_ledgers", {})).map((l) => l.name), ["Mashreq Bank A/c", "Etisalat"]);
  assert.equal(ok(await clerk.call("get_tally_sync_status", {})).status, "OK");
});

test("a preview is blocked exactly when the record does not meet the flag's conditions", async () => {
  const pdc = { favoredTo: "Acme Supplies", paymentType: "Cheque", pvDate: "2024-01-01", chequeDate: "2024-01-15", chequeNo: "000412" };
  const cases = [
    ["post-dated cheque takes a PDC entry", "BANK_PAYMENT", pdc, "PDC_ENTRY", []],
    // Cheque numbers are unique within a kind and year.
    ["its bank entry waits for the PDC entry", "BANK_PAYMENT", { ...pdc, chequeNo: "000413" }, "BANK_ENTRY", ["Post the PDC entry first"]],
    ["then for the realized date", "BANK_PAYMENT", { ...pdc, chequeNo: "000414", pdcEntry: "Yes" }, "BANK_ENTRY", ["Add the realized date first"]],
    ["a TT needs no PDC entry", "BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "TT", pvDate: "2024-02-01" }, "PDC_ENTRY", ["Only a cheque payment dated before its cheque date needs a PDC entry"]],
    ["a TT bank entry needs only the PV date", "BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "TT", pvDate: "2024-02-01" }, "BANK_ENTRY", []],
    ["no PV date", "BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "TT" }, "BANK_ENTRY", ["Add the PV date first"]],
    ["cash without a count number", "BANK_PAYMENT", { favoredTo: "Office Rent", paymentType: "cash", pvDate: "2024-02-01", chequeDate: "2024-02-01" }, "BANK_ENTRY", ["Add the cheque / cash count no first"]],
    ["a flag already set ('ok')", "BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "TT", pvDate: "2024-02-01", bankEntry: "ok" }, "BANK_ENTRY", ["The bank entry is already posted"]],
    ["reconciliation before the bank entry", "BANK_PAYMENT", { favoredTo: "Acme Supplies", realizedDate: "2024-02-03" }, "BANK_RECO", ["Post the bank entry first"]],
    ["a receipt with a realization date", "BANK_RECEIPT", { favouredTo: "Northwind Traders", realizationDate: "2024-03-05" }, "BANK_ENTRY", []],
    ["its reconciliation waits for the bank entry", "BANK_RECEIPT", { favouredTo: "Northwind Traders", realizationDate: "2024-03-05" }, "BANK_RECO", ["Post the bank entry first"]],
    ["a receipt not yet realized", "BANK_RECEIPT", { favouredTo: "Northwind Traders" }, "BANK_ENTRY", ["Add the realization date first"]],
    ["no party ledger", "BANK_PAYMENT", { paymentType: "TT", pvDate: "2024-02-01" }, "BANK_ENTRY", ["Add the party ledger first"]],
  ];
  for (const [what, kind, fields, flag, guards] of cases) {
    const rec = await makeRecord(kind, fields);
    const p = ok(await preview(clerk, kind, rec.id, flag));
    checkPreview(p);
    assert.deepEqual(p.guardErrors, guards, what);
    assert.equal(p.willBeBlocked, guards.length > 0, what);
    assert.equal(p.flagKind, flag, what);
  }
  // A flag the record kind does not have, and a record that is not there, are refused outright.
  const receipt = await makeRecord("BANK_RECEIPT", { favouredTo: "Northwind Traders" });
  for (const [kind, id, flag, code] of [["BANK_RECEIPT", receipt.id, "PDC_ENTRY", 400], ["BANK_PAYMENT", 999999, "BANK_ENTRY", 404], ["BANK_DEPOSIT", 1, "BANK_ENTRY", 400]]) {
    const r = await preview(clerk, kind, id, flag);
    assert.equal(r.status, "error", `${kind} ${flag}`);
    assert.equal(r.error.code, code, `${kind} ${flag}`);
  }
});

test("the previewed voucher is built from the record and balances", async () => {
  const tt = await makeRecord("BANK_PAYMENT", { amount: 5000, favoredTo: "Acme Supplies", paymentType: "TT", pvDate: "2024-02-01", chequeNo: "UTR778812", pvNo: "PV-118" });
  await server.control("tally-settings", { settings: { bankLedger: "Emirates NBD Current A/c", pdcLedger: "PDC Payable", ttChargeLedger: "Bank Charges", ttChargeAmount: 26.25, emitBankAllocations: true } });
  const p = ok(await preview(clerk, "BANK_PAYMENT", tt.id, "BANK_ENTRY"));
  assert.equal(p.voucherType, "Payment");
  assert.equal(p.date, "20240201");
  assert.equal(p.reference, "PV-118");
  assert.equal(p.voucherNumber, null);
  assert.deepEqual(p.lines.map((l) => [l.ledger, l.amount, l.side]), [
    ["Acme Supplies", 5000, "Debit"],
    ["Bank Charges", 26.25, "Debit"],
    ["Emirates NBD Current A/c", 5026.25, "Credit"],
  ]);
  assert.equal(p.lines[2].bank.instrumentNumber, "UTR778812");
  assert.deepEqual(p.warnings, []);

  const pdc = await makeRecord("BANK_PAYMENT", { amount: 700, favoredTo: "Some New Party", paymentType: "CHEQUE", pvDate: "2024-01-01", chequeDate: "2024-01-15" });
  const q = ok(await preview(clerk, "BANK_PAYMENT", pdc.id, "PDC_ENTRY"));
  assert.deepEqual(q.lines.map((l) => [l.ledger, l.side]), [["Some New Party", "Debit"], ["PDC Payable", "Credit"]]);
  assert.deepEqual(q.warnings, ['Ledger "Some New Party" is not in the synced Tally ledgers']);

  await server.control("tally-settings", { settings: { enabled: false } });
  const off = ok(await preview(clerk, "BANK_PAYMENT", tt.id, "BANK_ENTRY"));
  assert.deepEqual(off.guardErrors, ["Tally posting is disabled"]);
});

test("a post sets the flag, records the voucher and tells the other connections", async () => {
  const rec = await makeRecord("BANK_RECEIPT", { amount: 9800, favouredTo: "Northwind Traders", realizationDate: "2024-03-05" });
  const before = { watcher: watcher.pushes.length, clerk: clerk.pushes.length };
  const res = ok(await clerk.call("tally_post", { request: { entityType: "BANK_RECEIPT", entityId: rec.id, flagKind: "BANK_ENTRY", overrides: { narration: "Invoice 4411" } } }));
  checkResult(res);
  assert.equal(res.status, "SUCCESS");
  assert.match(res.voucherNumber, /^RCT\/\d{4}$/);
  assert.equal(res.ledgerRow.id, rec.id);
  assert.equal(res.ledgerRow.bankEntry, "Yes");
  assert.equal(server.records.get("BANK_RECEIPT").get(rec.id).bankEntry, "Yes");

  const pushed = await pushOf(watcher, "DATA_CHANGED", before.watcher, (d) => d.key === "tally");
  assert.equal(pushed.data.key, "tally");
  assert.equal(pushed.data.id, rec.id);
  assert.equal(pushed.data.data.bankEntry, "Yes");
  // A push sent to every connection after the post reaches the poster behind anything the post
  // sent it.
  await barrier(server, clerk);
  assert.equal(clerk.pushes.slice(before.clerk).some((p) => p.event === "DATA_CHANGED" && p.data.key === "tally"), false, "the poster is not told of its own change");

  const posts = ok(await admin.call("get_tally_post", { request: { entityType: "BANK_RECEIPT", entityId: rec.id } }));
  assert.equal(posts.length, 1);
  assert.equal(posts[0].flagKind, "BANK_ENTRY");
  assert.equal(posts[0].status, "SUCCESS");
  assert.equal(posts[0].voucherNumber, res.voucherNumber);
  assert.equal(posts[0].voucherDate, "20240305");
  assert.match(posts[0].requestXml, /<NARRATION>Invoice 4411<\/NARRATION>/);

  // Posting a set flag again finds the voucher already there; the preview now refuses.
  const again = ok(await clerk.call("tally_post", { request: { entityType: "BANK_RECEIPT", entityId: rec.id, flagKind: "BANK_ENTRY" } }));
  assert.deepEqual([again.status, again.voucherNumber], ["EXISTS", res.voucherNumber]);
  const p = ok(await preview(clerk, "BANK_RECEIPT", rec.id, "BANK_ENTRY"));
  assert.deepEqual(p.guardErrors, [`The bank entry is already posted as voucher ${res.voucherNumber}`]);
  // With the bank entry posted, the reconciliation may go.
  assert.equal(ok(await preview(clerk, "BANK_RECEIPT", rec.id, "BANK_RECO")).willBeBlocked, false);
});

test("a changed line amount is posted and the credit side follows it", async () => {
  const rec = await makeRecord("BANK_PAYMENT", { amount: 1000, favoredTo: "Acme Supplies", paymentType: "TT", pvDate: "2024-02-01" });
  await server.control("tally-settings", { settings: { ttChargeLedger: "Bank Charges", ttChargeAmount: 26.25 } });
  const request = { entityType: "BANK_PAYMENT", entityId: rec.id, flagKind: "BANK_ENTRY" };
  const cases = [
    [{ lines: [{ index: 1, amount: 0 }] }, 400],
    [{ lines: [{ index: 2, ledger: "Cash" }] }, 400],
    [{ date: "20240230" }, 400],
  ];
  for (const [overrides, code] of cases) {
    const r = await clerk.call("tally_post", { request: { ...request, overrides } });
    assert.equal(r.error?.code, code, JSON.stringify(overrides));
  }
  assert.equal(server.records.get("BANK_PAYMENT").get(rec.id).bankEntry, undefined, "refused changes post nothing");
  ok(await clerk.call("tally_post", { request: { ...request, overrides: { lines: [{ index: 1, amount: 30 }], voucherNumber: "PMT/CUSTOM", date: "20240202" } } }));
  const [post] = ok(await clerk.call("get_tally_post", { request: { entityType: "BANK_PAYMENT", entityId: rec.id } }));
  assert.equal(post.voucherNumber, "PMT/CUSTOM");
  assert.equal(post.voucherDate, "20240202");
  assert.match(post.requestXml, /<LEDGERNAME>Bank Charges<\/LEDGERNAME><AMOUNT>-30<\/AMOUNT>/);
  assert.match(post.requestXml, /<AMOUNT>1030<\/AMOUNT>/);
});

test("a blocked post answers a failure and leaves the record alone", async () => {
  const rec = await makeRecord("BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "TT" });
  const res = ok(await clerk.call("tally_post", { request: { entityType: "BANK_PAYMENT", entityId: rec.id, flagKind: "BANK_ENTRY" } }));
  checkResult(res);
  assert.equal(res.status, "BLOCKED");
  assert.equal(res.error, "Add the PV date first");
  assert.equal(server.records.get("BANK_PAYMENT").get(rec.id).bankEntry, undefined);
  assert.deepEqual(ok(await clerk.call("get_tally_post", { request: { entityType: "BANK_PAYMENT", entityId: rec.id } })), []);
});

test("a revert clears the flag in order and tells the other connections", async () => {
  const rec = await makeRecord("BANK_PAYMENT", { favoredTo: "Acme Supplies", paymentType: "CHEQUE", pvDate: "2024-01-01", chequeDate: "2024-01-15", realizedDate: "2024-01-16" });
  const req = (flagKind, confirm = true) => ({ request: { entityType: "BANK_PAYMENT", entityId: rec.id, flagKind, confirm } });
  for (const flag of ["PDC_ENTRY", "BANK_ENTRY"]) assert.equal(ok(await clerk.call("tally_post", req(flag))).status, "SUCCESS", flag);

  const refused = [
    ["unconfirmed", req("BANK_ENTRY", false), 400, "Confirm the revert"],
    ["PDC entry under a bank entry", req("PDC_ENTRY"), 409, "Revert the bank entry first"],
    ["a flag never posted", req("BANK_RECO"), 409, "The bank reconciliation is not posted"],
  ];
  for (const [what, params, code, message] of refused) {
    const r = await clerk.call("tally_revert_reconciliation", params);
    assert.deepEqual([r.status, r.error?.code, r.error?.message], ["error", code, message], what);
  }

  const since = watcher.pushes.length;
  const res = ok(await clerk.call("tally_revert_reconciliation", req("BANK_ENTRY")));
  checkResult(res);
  assert.equal(res.status, "REVERTED");
  assert.equal(res.ledgerRow.bankEntry, "No");
  assert.equal(res.ledgerRow.pdcEntry, "Yes");
  const pushed = await pushOf(watcher, "DATA_CHANGED", since, (d) => d.key === "tally");
  assert.deepEqual([pushed.data.key, pushed.data.id, pushed.data.data.bankEntry], ["tally", rec.id, "No"]);
  const posts = ok(await clerk.call("get_tally_post", { request: { entityType: "BANK_PAYMENT", entityId: rec.id } }));
  assert.deepEqual(posts.map((p) => [p.flagKind, p.status]), [["PDC_ENTRY", "SUCCESS"], ["BANK_ENTRY", "REVERTED"]]);
  // Now the PDC entry may go too.
  assert.equal(ok(await clerk.call("tally_revert_reconciliation", req("PDC_ENTRY"))).status, "REVERTED");
});

test("a voucher Tally already had is only cleared in the system", async () => {
  // The flag as an earlier post left it: receipts' flags are never set by a create.
  const made = await makeRecord("BANK_RECEIPT", { favouredTo: "Northwind Traders", realizationDate: "2024-03-05" });
  const [rec] = await server.control("records", { kind: "BANK_RECEIPT", records: [{ ...made, bankEntry: "Yes" }], year: 2024 }).then((l) => l.filter((r) => r.id === made.id));
  await server.control("tally-post", { entityType: "BANK_RECEIPT", entityId: rec.id, flagKind: "BANK_ENTRY", post: { status: "MATCHED", voucherNumber: "R-77" } });
  const res = ok(await clerk.call("tally_revert_reconciliation", { request: { entityType: "BANK_RECEIPT", entityId: rec.id, flagKind: "BANK_ENTRY", confirm: true } }));
  assert.deepEqual([res.status, res.voucherNumber, res.ledgerRow.bankEntry], ["MATCHED_REVERTED", "R-77", "No"]);
});

test("only an administrator changes the Tally settings or syncs ledgers", async () => {
  const before = ok(await clerk.call("get_tally_settings", {}));
  assert.equal(before.enabled, true);
  const cases = [
    ["save_tally_settings", { request: { ...before, enabled: false, companyName: "Hijack LLC" } }],
    ["start_tally_ledger_sync", {}],
    ["test_tally_connection", {}],
  ];
  for (const [command, params] of cases) {
    const r = await clerk.call(command, params);
    assert.deepEqual([r.status, r.error?.code], ["error", 403], command);
  }
  assert.deepEqual(ok(await clerk.call("get_tally_settings", {})), before, "nothing changed");

  const since = watcher.pushes.length;
  ok(await admin.call("save_tally_settings", { request: { ...before, companyName: "Northstar Trading LLC", ownField: 7 } }));
  const saved = ok(await clerk.call("get_tally_settings", {}));
  assert.deepEqual([saved.companyName, saved.ownField], ["Northstar Trading LLC", 7]);
  assert.equal((await pushOf(watcher, "DATA_CHANGED", since, (d) => d.type === "TallySettings")).data.key, "tally");
  assert.equal((await admin.call("save_tally_settings", { request: { companyName: "x" } })).error?.code, 400);
  // The address is checked only while posting is on.
  for (const [enabled, baseUrl, status] of [[true, "127.0.0.1:9000", "error"], [true, "", "error"], [false, "", "success"], [false, "tally.local", "success"]]) {
    assert.equal((await admin.call("save_tally_settings", { request: { ...before, enabled, baseUrl } })).status, status, `${enabled} ${baseUrl}`);
  }

  const sync = ok(await admin.call("start_tally_ledger_sync", {}));
  assert.deepEqual([sync.status, sync.ledgerCount], ["OK", FIXTURE_LEDGERS.length]);
  await pushOf(watcher, "TALLY_SYNC_DONE", since, (d) => d.finishedAt === sync.finishedAt);
});

test("nothing of Tally answers before sign-in", async () => {
  const anon = await connect(null);
  for (const command of ["list_tally_ledgers", "get_tally_settings", "tally_preview_post", "tally_post", "get_tally_post"]) {
    const r = await anon.call(command, {});
    assert.deepEqual([r.status, r.error?.code], ["error", 401], command);
  }
});

test("a Tally match applies only to receipts unchanged since the preview, and only for administrators", async () => {
  const year = 2031;
  const a = ok(await admin.call("create_bank_receipt", { request: { year, slNo: "1", paymentType: "CHEQUE", chequeNo: "310001", amount: 700, party: "Old Party", depDate: "2031-02-03T00:00:00.000Z" } }));
  const b = ok(await admin.call("create_bank_receipt", { request: { year, slNo: "2", paymentType: "TT", amount: 900, ref: "SI-9", depDate: "2031-02-04T00:00:00.000Z" } }));
  const c = ok(await admin.call("create_bank_receipt", { request: { year, slNo: "3", paymentType: "CASH", amount: 50 } }));
  const d = ok(await admin.call("create_bank_receipt", { request: { year, slNo: "4", paymentType: "CHEQUE", chequeNo: "310004", amount: 1 } }));
  await server.control("tally-vouchers", {
    vouchers: [
      { voucherType: "Receipt", voucherNumber: "R/1", voucherDate: "20310203", party: "Northwind Traders", reference: null, amount: 700, tallyMasterId: "m1", narration: "Chq 310001 from Northwind" },
      { voucherType: "Receipt", voucherNumber: "R/2", voucherDate: "20310204", party: "Interest Received", reference: "SI-9", amount: 900, tallyMasterId: "m2", narration: "TT" },
    ],
  });
  assert.equal((await clerk.call("preview_tally_match", { request: { year } })).error?.code, 403);
  const p = ok(await admin.call("preview_tally_match", { request: { year } }));
  assert.deepEqual(p.matched.map((m) => [m.receipt.id, m.tier, m.voucher.voucherNumber]), [[a.id, "CHEQUE", "R/1"], [b.id, "REFERENCE", "R/2"]]);
  assert.deepEqual(p.skipped.map((s) => s.receipt.id), [c.id]);
  assert.deepEqual(p.notFound.map((s) => s.receipt.id), [d.id]);

  const rows = p.matched.map((m) => ({ entityId: m.receipt.id, voucherNumber: m.voucher.voucherNumber, previewUpdatedAt: m.receipt.updatedAt, proposedFields: m.proposedFields }));
  // b changes after the preview: its match is skipped.
  await new Promise((r) => setTimeout(r, 5));
  ok(await admin.call("update_bank_receipt", { id: b.id, request: { remarks: "edited" } }));
  assert.equal((await clerk.call("confirm_tally_match", { request: { year, rows } })).error?.code, 403);
  const since = watcher.pushes.length;
  const answer = ok(await admin.call("confirm_tally_match", { request: { year, rows } }));
  assert.deepEqual(answer.results.map((r) => r.status), ["APPLIED", "SKIPPED"]);
  assert.match(answer.results[1].reason, /changed since the preview/);
  assert.deepEqual(answer.updatedRows.map((r) => [r.id, r.bankEntry, r.party]), [[a.id, "Yes", "Northwind Traders"]]);
  const listed = ok(await admin.call("get_bank_receipts", { year }));
  assert.equal(listed.find((r) => r.id === b.id).bankEntry ?? "", "");
  await pushOf(watcher, "DATA_CHANGED", since, (x) => x.id === a.id && x.key === "tally");
  // A second confirm of the same preview is skipped: the receipt changed.
  const again = ok(await admin.call("confirm_tally_match", { request: { year, rows: rows.slice(0, 1) } }));
  assert.deepEqual(again.results.map((r) => r.status), ["SKIPPED"]);
});
