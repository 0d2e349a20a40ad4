// Action items, pending notifications and the pushes about them, over a real WebSocket: each
// reaches only signed-in connections whose user may see the table.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { barrier, clientPool, ok } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);
const connect = clients.connect;
let admin, clerk, payer, anonymous;

before(async () => {
  server = await startTestServer({ port: 0 });
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  server.addUser({ name: "Clerk", pin: "5678" });
  server.addUser({ name: "Payer", pin: "1111", permissions: [{ tableId: "bank-payments", allowedColumns: ["amount"], canDelete: false }] });
  admin = await connect("1234");
  clerk = await connect("5678");
  payer = await connect("1111");
  anonymous = await connect(null);
});
after(async () => {
  clients.closeAll();
  await server?.close();
});

const heard = (conn, event) => conn.pushes.filter((p) => p.event === event);
const control = (name, body) => server.controls.get(name)(body);

test("pushes reach only the signed-in users who may see the table", async () => {
  for (const c of [admin, clerk, payer, anonymous]) c.pushes.length = 0;
  control("payment-alert", {
    alerts: [
      { table: "BankPayment", alertType: "OVERDUE", recordId: 1, message: "Pay" },
      { table: "BankReceipt", alertType: "UNREALIZED", recordId: 2, message: "Bank it" },
    ],
  });
  control("reminder", { name: "Deposits", message: "None yesterday", tableId: "bank-daily-deposits" });
  control("reminder", { name: "General", message: "For all" });
  control("notification", { title: "Receipts", body: "b", dedupKey: "k1", table: "BankReceipt" });
  control("action-item", { kind: "PAYMENT_ACTION_NEEDED", title: "Pay", body: "x", table: "BankPayment", recordId: 1 });
  // Every push above has reached each connection once a later one has.
  await barrier(server, admin, clerk, payer, anonymous);

  const cases = [
    // who, alerts heard, reminders heard, notifications heard, item changes heard
    ["admin", admin, ["BankPayment", "BankReceipt"], ["Deposits", "General"], 1, 1],
    ["user with payments only", payer, ["BankPayment"], ["General"], 0, 1],
    ["user without permissions", clerk, [], ["General"], 0, 0],
    ["connection without a user", anonymous, [], [], 0, 0],
  ];
  for (const [name, conn, alerts, reminders, notices, changes] of cases) {
    assert.deepEqual(heard(conn, "PAYMENT_ACTION_NEEDED").flatMap((p) => p.data.alerts.map((a) => a.table)), alerts, name);
    assert.deepEqual(heard(conn, "REMINDER_TRIGGERED").map((p) => p.data.name), reminders, name);
    assert.equal(heard(conn, "NOTIFICATION").length, notices, name);
    assert.equal(heard(conn, "ACTION_ITEMS_CHANGED").length, changes, name);
  }
});

test("an item marked done leaves that user's list for the day; others still see it", async () => {
  const item = control("action-item", { kind: "REMINDER_TRIGGERED", title: "Deposit", body: "y", table: "BankPayment" });
  const listed = async (c) => ok(await c.call("get_action_items", { limit: 50 })).map((i) => i.id);
  assert.ok((await listed(payer)).includes(item.id));
  assert.ok(!(await listed(clerk)).includes(item.id), "a user without the table does not see it");
  const first = ok(await payer.call("get_action_items", { limit: 50 })).find((i) => i.id === item.id);
  assert.deepEqual(JSON.parse(first.payload), { table: "BankPayment" });
  ok(await payer.call("clear_action_items", { ids: [item.id] }));
  assert.ok(!(await listed(payer)).includes(item.id));
  assert.ok((await listed(admin)).includes(item.id));
  assert.equal((await clerk.call("get_action_items", {})).status, "success");
  assert.equal((await anonymous.call("get_action_items", {})).status, "error", "a connection without a user is refused");
});

test("pending notifications are each user's until marked read", async () => {
  const { id } = control("notification", { title: "Gap", body: "statement gap", dedupKey: "gap", table: "BankPayment", pending: true });
  const pending = async (c) => ok(await c.call("get_pending_notifications", { limit: 50 })).map((n) => n.id);
  assert.ok((await pending(admin)).includes(id));
  assert.ok((await pending(payer)).includes(id));
  assert.ok(!(await pending(clerk)).includes(id));
  ok(await admin.call("mark_notifications_read", { ids: [id] }));
  assert.ok(!(await pending(admin)).includes(id));
  assert.ok((await pending(payer)).includes(id), "another user's copy stays unread");
});

test("undo of the last action takes the user from the session and refuses another user's id", async () => {
  const year = 2031;
  const rec = ok(await payer.call("create_bank_payment", { request: { year, amount: 5 } }));
  const undo = (c, userId) => c.call("undo_last_action", { userId });
  assert.equal((await undo(admin, 3)).error.code, 403, "an administrator too is refused another user's action");
  assert.deepEqual(ok(await undo(payer, null)), { entityType: "BANK_PAYMENT", action: "CREATE", batched: false, undone: 1 });
  assert.equal(ok(await payer.call("get_bank_payments", { year })).some((r) => r.id === rec.id), false);
});

test("the seed lists items, pending notices and a batch in the activity history", async () => {
  const seeded = await startTestServer({ port: 0, seed: true });
  try {
    const kinds = seeded.actionItems.map((i) => i.kind);
    assert.ok(kinds.includes("PAYMENT_ACTION_NEEDED") && kinds.includes("REMINDER_TRIGGERED"));
    assert.ok(seeded.pendingNotifications.length >= 2);
    const batched = seeded.auditLog.filter((e) => e.batchId);
    assert.equal(batched.length, 3);
    assert.ok(batched.every((e) => e.action === "CREATE" && e.entityType === "BANK_RECEIPT"));
  } finally {
    await seeded.close();
  }
});
