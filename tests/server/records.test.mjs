// The record domain over a real WebSocket on loopback: rights and column permissions,
// uniqueness, partial updates, batch deletes, pushes, undo and redo, settings and the seed.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { clientPool, ok, pushOf as pushOfEvent, refused } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);
let admin, clerk, limited, texty, watcher;

before(async () => {
  server = await startTestServer({ port: 0, controlPort: 0 });
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  server.addUser({ name: "Clerk", pin: "5678" });
  // Payments: three columns and no deletes; other tables unrestricted.
  server.addUser({ name: "Limited", pin: "1111", permissions: [{ tableId: "bank-payments", allowedColumns: ["pvNo", "amount", "description"], canDelete: false }] });
  // The same entry as JSON text, with deletes allowed.
  server.addUser({ name: "Texty", pin: "2222", permissions: [{ tableId: "bank-payments", allowedColumns: '["amount"]', canDelete: true }] });
  admin = await connect("1234");
  clerk = await connect("5678");
  limited = await connect("1111");
  texty = await connect("2222");
  watcher = await connect("1234");
});
after(async () => {
  clients.closeAll();
  await server?.close();
});

const connect = (pin) => clients.connect(pin, { extra: { client_id: `client-${pin}` } });


/** The data of the first DATA_CHANGED push from the `since`-th on that passes `match`. */
const pushOf = async (conn, since, match) => (await pushOfEvent(conn, "DATA_CHANGED", since, match)).data;

let nextYear = 2000;
const freshYear = () => nextYear++;
const payment = (conn, fields) => conn.call("create_bank_payment", { request: { year: 2031, amount: 100, ...fields } });

test("rights and column permissions decide each write", async () => {
  const year = freshYear();
  const mine = ok(await admin.call("create_bank_payment", { request: { year, pvNo: "1", amount: 10, favoredTo: "Acme Supplies" } }));
  const receipt = ok(await admin.call("create_bank_receipt", { request: { year, amount: 5 } }));
  const cases = [
    // [who, command, params, expected error code or null]
    ["limited", "update_bank_payment", { id: mine.id, request: { amount: 20 } }, null],
    ["limited", "update_bank_payment", { id: mine.id, request: { favoredTo: "Someone Else" } }, 403],
    ["limited", "update_bank_payment", { id: mine.id, request: { description: "ok", narration: "not a column" } }, null],
    ["limited", "create_bank_payment", { request: { year, pvNo: "2", amount: 1, paymentType: "CHEQUE", status: "PENDING", chequeNo: "" } }, null],
    ["limited", "create_bank_payment", { request: { year, pvNo: "3", amount: 1, paymentType: "TT" } }, 403],
    ["limited", "delete_bank_payment", { id: mine.id }, 403],
    ["limited", "update_bank_receipt", { id: receipt.id, request: { party: "free table" } }, null],
    ["limited", "save_page_config", { tableId: "bank-payments", request: { allowSavingWithoutDocs: true } }, 403],
    ["texty", "update_bank_payment", { id: mine.id, request: { amount: 30 } }, null],
    ["texty", "update_bank_payment", { id: mine.id, request: { pvNo: "9" } }, 403],
    ["clerk", "update_bank_payment", { id: mine.id, request: { favoredTo: "City Power" } }, null],
    ["clerk", "save_app_setting", { key: "dateFormat", request: { value: "yyyy-MM-dd" } }, 403],
    ["clerk", "save_document_config", { mainType: "BANK_PAYMENT", documentType: "INVOICE", request: { isRequired: true } }, 403],
    ["admin", "update_bank_payment", { id: mine.id, request: { status: "COMPLETED" } }, null],
  ];
  const who = { admin, clerk, limited, texty };
  for (const [user, command, params, code] of cases) {
    const r = await who[user].call(command, params);
    if (code === null) ok(r);
    else assert.equal(refused(r).code, code, `${user} ${command} ${JSON.stringify(params)}`);
  }
  const stored = server.records.get("BANK_PAYMENT").get(mine.id);
  assert.deepEqual([stored.amount, stored.favoredTo, stored.description, stored.status], [30, "City Power", "ok", "COMPLETED"]);

  const rights = [["limited", false], ["texty", true], ["clerk", true], ["admin", true]];
  for (const [user, can] of rights) assert.equal(ok(await who[user].call("can_user_delete_record", { tableId: "bank-payments" })), can, user);
  assert.equal(ok(await limited.call("can_user_delete_record", { tableId: "bank-receipts" })), true, "no entry: unrestricted");
  assert.equal(refused(await limited.call("can_user_delete_record", { tableId: "bank-paymentz" })).code, 400);
  assert.equal(refused(await admin.call("get_next_slno", { entityType: "PAYMENTS", year })).code, 400, "unknown kinds are refused");
});

test("PV and cheque numbers are unique per kind and year, empty values never clash", async () => {
  const year = freshYear();
  const first = ok(await payment(admin, { year, pvNo: "501", chequeNo: "000777" }));
  const clash = [
    [{ year, pvNo: "501" }, "UNIQUE constraint failed: bank_payments.pvNo"],
    [{ year, chequeNo: "000777" }, "UNIQUE constraint failed: bank_payments.chequeNo"],
    [{ year, pvNo: " 501 " }, "UNIQUE constraint failed: bank_payments.pvNo"],
  ];
  for (const [fields, message] of clash) assert.equal(refused(await payment(admin, fields)).message, message);
  ok(await payment(admin, { year: year + 100, pvNo: "501", chequeNo: "000777" }));
  ok(await payment(admin, { year, pvNo: "", chequeNo: "" }));
  ok(await payment(admin, { year, pvNo: "", chequeNo: null }));
  ok(await admin.call("create_bank_receipt", { request: { year, chequeNo: "000777", amount: 1 } }));
  assert.equal(refused(await admin.call("create_bank_receipt", { request: { year, chequeNo: "000777", amount: 2 } })).message, "UNIQUE constraint failed: bank_receipts.chequeNo");

  const other = ok(await payment(admin, { year, pvNo: "502" }));
  assert.equal(refused(await admin.call("update_bank_payment", { id: other.id, request: { pvNo: "501" } })).message, "UNIQUE constraint failed: bank_payments.pvNo");
  assert.equal(server.records.get("BANK_PAYMENT").get(other.id).pvNo, "502", "a refused update changes nothing");

  const check = (value, excludeId, field = "pvNo", y = year) => admin.call("check_unique_value", { entityType: "BANK_PAYMENT", field, value, year: y, excludeId });
  const answers = [
    [["501", null], false],
    [["501", first.id], true],
    [["503", null], true],
    [["", null], true],
    [["000777", null, "chequeNo"], false],
    [["501", null, "pvNo", year + 1], true],
  ];
  for (const [args, free] of answers) assert.equal(ok(await check(...args)), free, JSON.stringify(args));
});

test("the records control puts a kind's records back as they were, dropping those made since", async () => {
  const year = freshYear();
  const kept = ok(await payment(admin, { year, pvNo: "601", description: "as it was" }));
  const receipts = (await server.control("records", { kind: "BANK_RECEIPT" })).length;
  const before = await server.control("records", { kind: "BANK_PAYMENT" });
  ok(await admin.call("update_bank_payment", { id: kept.id, request: { description: "changed" } }));
  const made = ok(await payment(admin, { year, pvNo: "602" }));
  const after = await server.control("records", { kind: "BANK_PAYMENT", records: before, replace: true });
  assert.deepEqual(after, before);
  const byId = (id) => after.find((r) => r.id === id);
  assert.equal(byId(made.id), undefined);
  assert.equal(byId(kept.id).description, "as it was");
  assert.equal((await server.control("records", { kind: "BANK_RECEIPT" })).length, receipts, "other kinds kept");
});

test("a partial update changes only what it names and null clears a field", async () => {
  const rec = ok(await payment(admin, { year: freshYear(), pvNo: "7", realizedDate: "2031-02-01T00:00:00.000Z", description: "Rent", documents: [{ path: "a.pdf", type: "INVOICE" }] }));
  const after = ok(await admin.call("update_bank_payment", { id: rec.id, request: { realizedDate: null, amount: 250 } }));
  assert.deepEqual([after.realizedDate, after.amount, after.description, after.pvNo, after.createdAt], [null, 250, "Rent", "7", rec.createdAt]);
  assert.deepEqual(ok(await admin.call("update_bank_payment", { id: rec.id, request: { documents: null } })).documents, []);
  const log = ok(await admin.call("get_audit_logs", { entityType: "BANK_PAYMENT", entityId: rec.id }));
  assert.deepEqual(log.map((e) => e.action), ["UPDATE", "UPDATE", "CREATE"]);
  assert.deepEqual(log[1].diff, { realizedDate: { old: "2031-02-01T00:00:00.000Z", new: null }, amount: { old: 100, new: 250 } });
  assert.equal(log[1].changedBy, "Admin");
  for (const bad of [{ amount: "12" }, { documents: "a.pdf" }, { year: "2031" }]) {
    assert.equal(refused(await admin.call("update_bank_payment", { id: rec.id, request: bad })).code, 400, JSON.stringify(bad));
  }
  assert.equal(refused(await admin.call("update_bank_payment", { id: 999999, request: { amount: 1 } })).code, 404);
});

test("a batch delete is refused whole: without the right, or with an unknown id", async () => {
  const year = freshYear();
  const ids = [];
  for (let i = 0; i < 3; i += 1) ids.push(ok(await payment(admin, { year })).id);
  assert.equal(refused(await limited.call("delete_bank_payments_batch", { ids })).code, 403);
  assert.equal(refused(await admin.call("delete_bank_payments_batch", { ids: [...ids, 987654] })).code, 404);
  assert.equal(ok(await admin.call("get_bank_payments", { year })).length, 3, "nothing was deleted");

  const since = watcher.pushes.length;
  const res = ok(await texty.call("delete_bank_payments_batch", { ids: ids.slice(0, 2) }));
  assert.equal(res.deleted, 2);
  assert.deepEqual((await pushOf(watcher, since, (d) => d.action === "batch_delete")).ids, ids.slice(0, 2));
  assert.deepEqual(ok(await admin.call("get_bank_payments", { year })).map((r) => r.id), [ids[2]]);
});

test("every change is pushed to every connection, its author's included", async () => {
  const marks = [admin, watcher, clerk].map((c) => c.pushes.length);
  const rec = ok(await payment(admin, { year: freshYear(), favoredTo: "Etisalat" }));
  for (const [i, conn] of [admin, watcher, clerk].entries()) {
    const d = await pushOf(conn, marks[i], (x) => x.action === "create" && x.id === rec.id);
    assert.deepEqual([d.type, d.data.favoredTo, d.client_id], ["BankPayment", "Etisalat", "client-1234"]);
  }
  const since = clerk.pushes.length;
  ok(await admin.call("update_bank_payment", { id: rec.id, request: { amount: 5 } }));
  assert.equal((await pushOf(clerk, since, (x) => x.action === "update" && x.id === rec.id)).data.amount, 5);
  ok(await admin.call("delete_bank_payment", { id: rec.id }));
  await pushOf(clerk, since, (x) => x.action === "delete" && x.id === rec.id);
  assert.equal(refused(await admin.call("delete_bank_payment", { id: rec.id })).code, 404);
});

test("undo and redo step through a record's changes and are pushed", async () => {
  const year = freshYear();
  const rec = ok(await payment(clerk, { year, amount: 100, description: "first" }));
  ok(await clerk.call("update_bank_payment", { id: rec.id, request: { amount: 200 } }));
  const undo = (conn, id = rec.id) => conn.call("undo_action", { entityType: "BANK_PAYMENT", entityId: id });
  const redo = (conn, id = rec.id) => conn.call("redo_action", { entityType: "BANK_PAYMENT", entityId: id });
  const amount = () => server.records.get("BANK_PAYMENT").get(rec.id)?.amount;

  assert.equal(refused(await undo(limited)).code, 403, "another user's change");
  const since = watcher.pushes.length;
  assert.deepEqual(ok(await undo(clerk)), { success: true });
  assert.equal(amount(), 100);
  assert.equal((await pushOf(watcher, since, (d) => d.action === "update" && d.id === rec.id)).data.amount, 100);
  assert.deepEqual(ok(await redo(admin)), { success: true }, "an administrator may redo anyone's");
  assert.equal(amount(), 200);
  ok(await undo(clerk));
  ok(await undo(clerk));
  assert.equal(amount(), undefined, "the create is undone too");
  assert.deepEqual(ok(await undo(clerk)), { success: false, message: "Nothing to undo" });
  ok(await redo(clerk));
  assert.equal(amount(), 100, "the record is back");
  // A new change ends what could be redone.
  ok(await clerk.call("update_bank_payment", { id: rec.id, request: { amount: 300 } }));
  assert.deepEqual(ok(await redo(clerk)), { success: false, message: "Nothing to redo" });

  const actions = ok(await clerk.call("get_audit_logs", { entityType: "BankPayment", entityId: rec.id })).map((e) => [e.action, e.isUndone]);
  assert.deepEqual(actions, [["UPDATE", false], ["REDO", false], ["UNDO", false], ["UNDO", false], ["REDO", false], ["UNDO", false], ["UPDATE", true], ["CREATE", false]]);

  // A deleted record comes back whole; a batch comes back together.
  const ids = [ok(await payment(admin, { year, pvNo: "81" })).id, ok(await payment(admin, { year, pvNo: "82" })).id];
  const { batchId } = ok(await admin.call("delete_bank_payments_batch", { ids }));
  assert.equal(ok(await admin.call("undo_batch", { batchId })).undone, 2);
  assert.deepEqual(ok(await admin.call("get_bank_payments", { year })).filter((r) => ids.includes(r.id)).map((r) => r.pvNo).sort(), ["81", "82"]);
  assert.deepEqual(ok(await admin.call("redo_last_action", { userId: null })), { entityType: "BANK_PAYMENT", action: "DELETE", batched: true, undone: 2 });
  server.addUser({ name: "Newcomer", pin: "3333" });
  const newcomer = await connect("3333");
  assert.match(refused(await newcomer.call("undo_last_action", { userId: null })).message, /nothing to undo/i);
  assert.equal(refused(await newcomer.call("undo_last_action", { userId: 1 })).code, 403, "another user's last action");

  const page = ok(await admin.call("get_recent_activities", { year, limit: 3, offset: 0, entityType: "BANK_PAYMENT" }));
  assert.equal(page.logs.length, 3);
  assert.ok(page.total > 10);
  assert.ok(page.logs.every((e) => e.entityType === "BANK_PAYMENT" && typeof e.createdAt === "string"));
});

test("a user's last action under another user's later change: refused, unless the refusal is off (until reset)", async () => {
  const year = freshYear();
  const amount = async (id) => ok(await admin.call("get_bank_payments", { year })).find((r) => r.id === id)?.amount;
  for (const on of [true, false]) {
    assert.deepEqual(await server.control("later-change-refusal", { on }), { on });
    const rec = ok(await payment(clerk, { year, amount: 100 }));
    ok(await clerk.call("update_bank_payment", { id: rec.id, request: { amount: 200 } }));
    ok(await admin.call("update_bank_payment", { id: rec.id, request: { amount: 900 } }));
    const answer = await clerk.call("undo_last_action", { userId: null });
    if (on) assert.equal(refused(answer).code, 409);
    else assert.deepEqual(ok(answer), { entityType: "BANK_PAYMENT", action: "UPDATE", batched: false, undone: 1 });
    assert.equal(await amount(rec.id), on ? 900 : 100, on ? "the later change stands" : "the user's change is taken back from under it");
  }
  await server.control("reset");
  assert.equal(server.laterChangeRefusal, true);
});

test("end-redo leaves nothing to redo of the changes undone so far, and what is undone later can be redone", async () => {
  const year = freshYear();
  const rec = ok(await payment(clerk, { year, amount: 100 }));
  ok(await clerk.call("update_bank_payment", { id: rec.id, request: { amount: 200 } }));
  ok(await clerk.call("undo_last_action", { userId: null }));
  assert.equal(await server.control("end-redo"), null);
  assert.match(refused(await clerk.call("redo_last_action", { userId: null })).message, /nothing to redo/i);
  assert.deepEqual(ok(await clerk.call("get_undoable_actions", {})).redoable, []);
  ok(await clerk.call("update_bank_payment", { id: rec.id, request: { amount: 300 } }));
  ok(await clerk.call("undo_last_action", { userId: null }));
  assert.deepEqual(ok(await clerk.call("redo_last_action", { userId: null })), { entityType: "BANK_PAYMENT", action: "UPDATE", batched: false, undone: 1 });
});

test("receipts never take their Tally flags from a request; deposits keep the client's id once", async () => {
  const year = freshYear();
  const r = ok(await admin.call("create_bank_receipt", { request: { year, amount: 10 } }));
  for (const bad of [{ bankEntry: "Yes" }, { bankReconciled: "" }]) {
    assert.equal(refused(await admin.call("update_bank_receipt", { id: r.id, request: bad })).code, 400);
    assert.equal(refused(await admin.call("create_bank_receipt", { request: { year, amount: 1, ...bad } })).code, 400);
  }
  const id = "3f1c8a52-0b7e-4d5c-9a43-6e2f1d0c9b87";
  const dep = ok(await admin.call("create_bank_daily_deposit", { request: { id, year, date: `${year}-03-02T00:00:00.000Z`, salesCashDate: `${year}-03-01`, amount: 950 } }));
  assert.equal(dep.id, id);
  assert.equal(dep.slNo, 1);
  const again = refused(await admin.call("create_bank_daily_deposit", { request: { id, year, amount: 950 } }));
  assert.deepEqual([again.code, again.message], [409, "UNIQUE constraint failed: bank_daily_deposits.id"]);
  assert.equal(ok(await admin.call("get_bank_daily_deposits", { year })).length, 1);
  assert.equal(ok(await admin.call("update_bank_daily_deposit", { id, request: { description: "Cash sales" } })).description, "Cash sales");
  assert.equal(ok(await admin.call("get_next_slno", { entityType: "BANK_DEPOSIT", year })), 2);
});

test("serial numbers run per kind and year unless the page says otherwise", async () => {
  const year = freshYear();
  assert.equal(ok(await admin.call("get_next_slno", { entityType: "BANK_RECEIPT", year })), 1);
  ok(await admin.call("create_bank_receipt", { request: { year, slNo: "41", amount: 1 } }));
  assert.equal(ok(await admin.call("get_next_slno", { entityType: "BANK_RECEIPT", year })), 42);
  assert.equal(ok(await admin.call("create_bank_receipt", { request: { year, amount: 1 } })).slNo, 42, "a create without one gets the next");
  ok(await admin.call("save_page_config", { tableId: "bank-receipts", request: { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: false } } }));
  assert.ok(ok(await admin.call("get_next_slno", { entityType: "BANK_RECEIPT", year: year + 500 })) > 1);
  ok(await admin.call("save_page_config", { tableId: "bank-receipts", request: { allowSavingWithoutDocs: false } }));
  assert.deepEqual(ok(await clerk.call("get_page_config", { tableId: "bank-receipts" })).slNoConfig, { restartEveryYear: true });
});

test("settings and configurations: anyone reads, an administrator writes, bad shapes are refused", async () => {
  assert.equal(ok(await clerk.call("get_page_config", { tableId: "bank-daily-deposits" })), null);
  ok(await admin.call("save_app_setting", { key: "requiredFields:BANK_PAYMENT", request: { value: '{"chequeNo":["CHEQUE"]}' } }));
  assert.deepEqual(ok(await clerk.call("get_app_setting", { key: "requiredFields:BANK_PAYMENT" })), { key: "requiredFields:BANK_PAYMENT", value: '{"chequeNo":["CHEQUE"]}' });
  assert.equal(ok(await clerk.call("get_app_setting", { key: "nothing" })), null);
  ok(await admin.call("save_document_config", { mainType: "BANK_RECEIPT", documentType: "DEPOSIT SLIP", request: { namingFormat: "DEP-{id}", isRequired: true, requiredFor: null } }));
  ok(await admin.call("save_document_config", { mainType: "BANK_RECEIPT", documentType: "TT_COPY", request: { namingFormat: "", isRequired: true, requiredFor: null } }));
  const configs = ok(await clerk.call("get_document_configs", { mainType: "BANK_RECEIPT" }));
  assert.deepEqual(configs.map((c) => [c.documentType, c.namingFormat, c.isRequired]), [["DEPOSIT SLIP", "DEP-{id}", true], ["TT_COPY", "", true]]);
  const bad = [
    ["save_document_config", { mainType: "BANK_RECEIPT", documentType: "INVOICE", request: {} }],
    ["save_document_config", { mainType: "RECEIPTS", documentType: "TT_COPY", request: {} }],
    ["save_document_config", { mainType: "BANK_RECEIPT", documentType: "TT_COPY", request: { isRequired: "yes" } }],
    ["save_page_config", { tableId: "bank-receipts", request: { allowSavingWithoutDocs: 1 } }],
    ["save_page_config", { tableId: "nowhere", request: {} }],
    ["save_app_setting", { key: "dateFormat", request: { value: 5 } }],
  ];
  for (const [command, params] of bad) assert.equal(refused(await admin.call(command, params)).code, 400, JSON.stringify(params));
});

test("field memory learns values per link and counts them; table preferences are each user's", async () => {
  const remember = (value, linkedValue) => clerk.call("record_field_memory", { request: { tableId: "bank-payments", columnId: "description", value, linkedColumnId: "favoredTo", linkedValue } });
  ok(await remember("Internet", "Etisalat"));
  ok(await remember("Phones", "Etisalat"));
  ok(await remember(" Phones ", "Etisalat"));
  ok(await remember("Rent", "Office Rent"));
  const got = ok(await clerk.call("get_field_memory", { tableId: "bank-payments", columnId: "description", linkedColumnId: "favoredTo", linkedValue: "Etisalat" }));
  assert.deepEqual(got.map((m) => [m.value, m.useCount]), [["Phones", 2], ["Internet", 1]]);
  assert.equal(refused(await clerk.call("get_all_field_memories", {})).code, 403);
  const all = ok(await admin.call("get_all_field_memories", {}));
  const rent = all.find((m) => m.value === "Rent");
  ok(await admin.call("update_field_memory", { id: rent.id, request: { value: "Office rent" } }));
  ok(await admin.call("delete_field_memory", { id: got[1].id }));
  assert.deepEqual(ok(await clerk.call("get_field_memory", { tableId: "bank-payments", columnId: "description" })).map((m) => m.value).sort(), ["Office rent", "Phones"]);

  const layout = { settings: { columnOrder: ["amount", "pvNo"], columnSizing: { amount: 140 } }, columnTypes: { amount: { type: "number" } } };
  assert.equal(ok(await clerk.call("get_table_preferences", { tableId: "bank-payments" })), null);
  ok(await clerk.call("save_table_preferences", { tableId: "bank-payments", request: layout }));
  assert.deepEqual(ok(await clerk.call("get_table_preferences", { tableId: "bank-payments" })), { tableId: "bank-payments", ...layout });
  assert.equal(ok(await admin.call("get_table_preferences", { tableId: "bank-payments" })), null, "another user's layout is their own");
  assert.equal(refused(await clerk.call("save_table_preferences", { tableId: "bank-payments", request: { settings: [] } })).code, 400);
});

test("a delay for one command holds its replies until cleared", async () => {
  await server.control("delay", { command: "get_bank_receipts", ms: 150 });
  const t0 = Date.now();
  ok(await clerk.call("get_bank_receipts", { year: 1990 }));
  assert.ok(Date.now() - t0 >= 140);
  await server.control("delay", { command: "get_bank_receipts" });
  const t1 = Date.now();
  ok(await clerk.call("get_bank_receipts", { year: 1990 }));
  assert.ok(Date.now() - t1 < 140);
  // A swallowed reply: the record is made, no answer comes.
  server.script("create_bank_receipt", { swallow: true }, { times: 1 });
  const year = freshYear();
  let answered = false;
  void clerk.call("create_bank_receipt", { request: { year, amount: 3 } }).then(() => (answered = true));
  // Once a read lists the record, the create has run, and any answer of it went out on this
  // connection ahead of that read's.
  let listed = [];
  for (let i = 0; i < 100 && listed.length === 0; i++) listed = ok(await clerk.call("get_bank_receipts", { year }));
  assert.equal(listed.length, 1);
  assert.equal(answered, false, "no reply");
});

test("the demonstration has a realistic year of each kind", async () => {
  const demo = await startTestServer({ port: 0, seed: true });
  try {
    // Last year whole; this year so far, whatever the day the test runs.
    const year = new Date().getUTCFullYear() - 1;
    const counts = Object.fromEntries(["BANK_PAYMENT", "BANK_RECEIPT", "BANK_DEPOSIT"].map((k) => [k, demo.recordStore.list(k, year)]));
    for (const [kind, list] of Object.entries(counts)) assert.ok(list.length >= 150 && list.length <= 300, `${kind}: ${list.length}`);
    for (const kind of ["BANK_PAYMENT", "BANK_RECEIPT"]) assert.ok(demo.recordStore.list(kind, year + 1).length >= 12, kind);
    for (const r of counts.BANK_DEPOSIT) assert.ok(r.salesCashDate.split(",").every((d) => d < r.date.slice(0, 10)), "sales days come before their deposit");
    const pays = counts.BANK_PAYMENT;
    assert.deepEqual(new Set(pays.map((r) => r.paymentType)), new Set(["CHEQUE", "TT", "CASH"]));
    assert.ok(new Set(pays.map((r) => r.status)).size === 3);
    assert.ok(pays.some((r) => r.documents.length > 0) && pays.some((r) => r.documents.length === 0));
    for (const r of pays.filter((p) => p.documents.length)) assert.ok(demo.files.has(r.documents[0].path), "attached files exist");
    const cheques = pays.map((r) => r.chequeNo).filter(Boolean);
    assert.equal(new Set(cheques).size, cheques.length);
    assert.ok(cheques.every((c) => /^\d{6}$/.test(c)));
    // Nothing is stamped after the server started (today's papers filed "tomorrow", say): a change
    // made now must be stamped after what it changes.
    const started = new Date().toISOString();
    for (const kind of ["BANK_PAYMENT", "BANK_RECEIPT", "BANK_DEPOSIT"]) {
      for (const r of demo.recordStore.list(kind, year + 1)) assert.ok(r.createdAt <= started && r.updatedAt <= started, `${kind} ${r.id} stamped ${r.updatedAt}`);
    }
    assert.deepEqual(demo.auditLog.filter((e) => e.createdAt > started).map((e) => e.createdAt), []);
  } finally {
    await demo.close();
  }
});

test("a create carries who made it: the record's createdBy and its audit entry's author and time, never what the request claims", async () => {
  const year = freshYear();
  const before = Date.now();
  const rec = ok(await clerk.call("create_bank_receipt", { request: { year, amount: 7, createdBy: "Admin" } }));
  assert.equal(rec.createdBy, "Clerk");
  assert.equal(server.records.get("BANK_RECEIPT").get(rec.id).createdBy, "Clerk");
  const [entry] = ok(await admin.call("get_audit_logs", { entityType: "BANK_RECEIPT", entityId: rec.id }));
  assert.equal(entry.action, "CREATE");
  assert.equal(entry.changedBy, "Clerk");
  assert.equal(entry.userId, [...server.users.values()].find((u) => u.name === "Clerk").id, "the author by id, as names may repeat");
  assert.ok(Date.parse(entry.createdAt) >= before);
  assert.ok(!("createdBy" in entry.diff), "the author is not a changed field");
  // An update keeps the author.
  ok(await admin.call("update_bank_receipt", { id: rec.id, request: { amount: 8, createdBy: "Admin" } }));
  assert.equal(server.records.get("BANK_RECEIPT").get(rec.id).createdBy, "Clerk");
});

test("audit entries in the bookkeeping server's own shape name their author only: no user id, none of this server's own fields", async () => {
  const year = freshYear();
  const rec = ok(await clerk.call("create_bank_receipt", { request: { year, amount: 9 } }));
  const clerkId = [...server.users.values()].find((u) => u.name === "Clerk").id;
  const reads = [
    ["get_audit_logs", (conn) => conn.call("get_audit_logs", { entityType: "BANK_RECEIPT", entityId: rec.id }), (r) => r],
    ["get_recent_activities", (conn) => conn.call("get_recent_activities", { year, entityType: "BANK_RECEIPT" }), (r) => r.logs],
    ["get_undoable_actions", (conn) => conn.call("get_undoable_actions", {}), (r) => r.undoable.filter((e) => e.entityId === rec.id)],
  ];
  try {
    assert.deepEqual(await server.control("audit-shape", { shape: "name-only" }), { shape: "name-only" });
    for (const [name, read, entries] of reads) {
      const [entry] = entries(ok(await read(clerk)));
      assert.equal(entry?.changedBy, "Clerk", name);
      assert.ok(!("userId" in entry) && !("year" in entry), `${name}: ${JSON.stringify(entry)}`);
    }
    // The server still knows the author by id: its own log, and what a user's undo takes.
    const [kept] = await server.control("audit-log", { entityType: "BANK_RECEIPT", entityId: rec.id });
    assert.equal(kept.userId, clerkId);
    await assert.rejects(server.control("audit-shape", { shape: "other" }));
    assert.equal(server.auditShape, "name-only");
  } finally {
    await server.control("reset");
  }
  const [entry] = ok(await clerk.call("get_audit_logs", { entityType: "BANK_RECEIPT", entityId: rec.id }));
  assert.equal(entry.userId, clerkId, "back to this server's own shape after a reset");
});
