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
  // Stored dates carry a time after the day ("yyyy-MM-ddT00:00:00.000Z").
  const hasToday = server.recordStore.list("BankDailyDeposit").some((r) => String(r.date).slice(0, 10) === today);
  assert.equal(first.conditionMet, !hasToday);
  ok(await admin.call("test_reminder_config", { id: rule.id }));
  const logs = ok(await admin.call("get_reminder_logs", { config_id: rule.id, limit: 1 }));
  assert.equal(logs.length, 1);
  assert.equal(typeof logs[0].checkedAt, "string");
  ok(await admin.call("delete_reminder_config", { id: rule.id }));
  refused(await admin.call("get_reminder_logs", { config_id: rule.id, limit: 50 }), /not found/);
});

test("a check compares calendar days, whatever the stored date's time and the server's zone", async () => {
  const admin = await connect("1234");
  const deposits = server.records.get("BANK_DEPOSIT");
  deposits.clear();
  const put = (id, date, description) => deposits.set(id, { id, year: 2026, slNo: id, date, description, amount: 100 });
  put("today-stored", "2026-03-10T00:00:00.000Z", "Cash sales");
  put("today-plain", "2026-03-10", "");
  put("two-days-ago", "2026-03-08T00:00:00.000Z", null);
  put("before-window", "2026-03-01T00:00:00.000Z", null);
  put("tomorrow", "2026-03-11T00:00:00.000Z", null);
  const base = { ...RULE, tableId: "BankDailyDeposit", conditionConfig: { dateField: "date" } };
  const today = ok(await admin.call("create_reminder_config", { request: { ...base, name: "today", conditionType: "NO_ENTRY_TODAY" } }));
  const incomplete = ok(await admin.call("create_reminder_config", {
    request: { ...base, name: "incomplete", conditionConfig: { dateField: "date", fields: ["description"], lookbackDays: 7 } },
  }));
  const zone = process.env.TZ;
  try {
    for (const tz of ["Asia/Dubai", "America/New_York"]) {
      process.env.TZ = tz;
      // Late and early on the 10th, when UTC is already on the 11th or still on the 9th.
      for (const [hour, minute] of [[23, 30], [0, 30]]) {
        server.reminders.now = () => new Date(2026, 2, 10, hour, minute);
        const at = `${tz} ${hour}:${minute}`;
        const a = ok(await admin.call("test_reminder_config", { id: today.id }));
        assert.deepEqual([a.conditionMet, a.details.count], [false, 2], at);
        const b = ok(await admin.call("test_reminder_config", { id: incomplete.id }));
        assert.deepEqual([b.conditionMet, b.details.checked, b.details.incomplete], [true, 3, 2], at);
      }
    }
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});
