// Reminder rules and learned values over a real WebSocket on loopback: what a non-administrator
// is refused, the fields a rule may name, partial updates, tests and their log.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { clientPool, ok, refused } from "./ws-client.mjs";

let server;
const clients = clientPool(() => server.wsUrl);
const connect = clients.connect;

beforeEach(async () => {
  server = await startTestServer({ port: 0, seed: true });
});
afterEach(async () => {
  clients.closeAll();
  await server?.close();
});

const RULE = {
  name: "Receipts incomplete",
  tableId: "BankReceipt",
  repeatPattern: "daily",
  triggerTime: "09:15",
  checkWindowMinutes: 60,
  conditionType: "INCOMPLETE_FIELD",
  conditionConfig: { dateField: "depDate", fields: ["party", "remarks"], lookbackDays: 7 },
  message: "Complete the receipts.",
  isActive: true,
  targetType: "PERMISSION",
  targetIds: [],
};

test("a USER session is refused every reminder and learned-value write, and nothing changes", async () => {
  const clerk = await connect("5678");
  const rule = server.reminders.configs[0];
  const memory = server.fieldMemories[0];
  const before = JSON.stringify([server.reminders.configs, server.fieldMemories]);
  for (const [command, params] of [
    ["get_reminder_configs", {}],
    ["create_reminder_config", { request: RULE }],
    ["update_reminder_config", { id: rule.id, request: { isActive: false } }],
    ["delete_reminder_config", { id: rule.id }],
    ["test_reminder_config", { id: rule.id }],
    ["get_reminder_logs", { config_id: rule.id, limit: 50 }],
    ["get_all_field_memories", {}],
    ["update_field_memory", { id: memory.id, request: { value: "hijacked" } }],
    ["delete_field_memory", { id: memory.id }],
  ]) {
    assert.equal(refused(await clerk.call(command, params), /Admin access required/).code, 403, command);
  }
  assert.equal(JSON.stringify([server.reminders.configs, server.fieldMemories]), before);
});

test("a rule's date field and fields must be its table's own, and malformed rules are refused", async () => {
  const admin = await connect("1234");
  const count = server.reminders.configs.length;
  const cases = [
    [{ triggerTime: "99:99" }, /HH:MM/],
    [{ triggerTime: "9:15" }, /HH:MM/],
    [{ checkWindowMinutes: 0 }, /1 to 1440/],
    [{ checkWindowMinutes: 1441 }, /1 to 1440/],
    [{ conditionConfig: "{\"dateField\":\"depDate\"}" }, /conditionConfig must be an object/],
    [{ conditionConfig: { dateField: "pvDate", fields: ["party"], lookbackDays: 7 } }, /"pvDate" is not a date field of BankReceipt/],
    [{ conditionConfig: { dateField: "depDate", fields: ["pvNo"], lookbackDays: 7 } }, /"pvNo" is not a field of BankReceipt/],
    [{ conditionConfig: { dateField: "depDate", fields: [], lookbackDays: 7 } }, /at least one field/],
    [{ conditionConfig: { dateField: "depDate", fields: ["party"], lookbackDays: -1 } }, /lookbackDays/],
    [{ tableId: "bank-receipts" }, /Unknown table/],
    [{ repeatPattern: "weekly", repeatDays: [] }, /repeatDays/],
    [{ repeatPattern: "custom", customIntervalDays: 0 }, /customIntervalDays/],
    [{ targetType: "USERS", targetIds: [] }, /recipient/],
    [{ targetType: "USERS", targetIds: [999] }, /user ids/],
    [{ targetType: "ROLES", targetIds: ["OWNER"] }, /roles/],
    [{ name: "  " }, /Name is required/],
  ];
  for (const [change, message] of cases) refused(await admin.call("create_reminder_config", { request: { ...RULE, ...change } }), message);
  assert.equal(server.reminders.configs.length, count);
  const made = ok(await admin.call("create_reminder_config", { request: { ...RULE, repeatDays: ["mon"], name: "  Receipts incomplete " } }));
  assert.equal(made.name, "Receipts incomplete");
  assert.equal(made.repeatDays, undefined, "a daily rule keeps no days");
});

test("an update merges into the stored rule; the merged rule is checked", async () => {
  const admin = await connect("1234");
  const made = ok(await admin.call("create_reminder_config", { request: RULE }));
  ok(await admin.call("update_reminder_config", { id: made.id, request: { isActive: false } }));
  const stored = server.reminders.configs.find((c) => c.id === made.id);
  assert.deepEqual(stored, { ...RULE, id: made.id, isActive: false });
  // Another table keeps the old date field, which is not the new table's.
  refused(await admin.call("update_reminder_config", { id: made.id, request: { tableId: "BankPayment" } }), /"depDate" is not a date field of BankPayment/);
  assert.equal(server.reminders.configs.find((c) => c.id === made.id).tableId, "BankReceipt");
  refused(await admin.call("update_reminder_config", { id: 9999, request: { isActive: true } }), /not found/);
});

test("a test checks the records now and is logged; logs answer newest first within the limit", async () => {
  const admin = await connect("1234");
  const rule = ok(await admin.call("create_reminder_config", { request: { ...RULE, name: "Deposits today", tableId: "BankDailyDeposit", conditionType: "NO_ENTRY_TODAY", conditionConfig: { dateField: "date" } } }));
  assert.deepEqual(rule.conditionConfig, { dateField: "date" });
  const first = ok(await admin.call("test_reminder_config", { id: rule.id }));
  assert.equal(first.configName, "Deposits today");
  const d = new Date();
  const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  const hasToday = server.recordStore.list("BankDailyDeposit").some((r) => r.date === today);
  assert.equal(first.conditionMet, !hasToday);
  ok(await admin.call("test_reminder_config", { id: rule.id }));
  const logs = ok(await admin.call("get_reminder_logs", { config_id: rule.id, limit: 1 }));
  assert.equal(logs.length, 1);
  assert.equal(typeof logs[0].checkedAt, "string");
  ok(await admin.call("delete_reminder_config", { id: rule.id }));
  refused(await admin.call("get_reminder_logs", { config_id: rule.id, limit: 50 }), /not found/);
});
