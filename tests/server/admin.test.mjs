// Users, permissions and settings over a real WebSocket on loopback: what a non-administrator
// is refused, the administrator that always remains, sessions, PINs, the sign-in limit, and the
// values each write refuses.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { clientPool, ok, openClient, refused } from "./ws-client.mjs";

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

const userId = (name) => [...server.users.values()].find((u) => u.name === name)?.id;
const snapshot = () =>
  JSON.stringify({
    users: [...server.users.values()],
    settings: [...server.settings],
    tally: server.tally.settings,
    sync: server.tally.sync,
  });

test("a USER session is refused every write of the administration pages, and nothing changes", async () => {
  const clerk = await connect("5678");
  const adminId = userId("Admin");
  const writes = [
    ["get_users", {}],
    ["create_user", { request: { name: "Mallory", pin: "0000", role: "ADMIN", isActive: true } }],
    ["update_user", { id: adminId, request: { role: "USER" } }],
    ["delete_user", { id: adminId }],
    ["save_user_permissions", { request: { userId: userId("Clerk"), permissions: [] } }],
    ["save_app_setting", { key: "maxSalesCashDateDays", request: { value: "30" } }],
    ["save_app_setting", { key: "dateFormat", request: { value: "yyyy-MM-dd" } }],
    ["save_tally_settings", { request: { ...server.tally.settings, companyName: "Mallory Ltd" } }],
    ["test_tally_connection", {}],
    ["start_tally_ledger_sync", {}],
  ];
  const before = snapshot();
  for (const [command, params] of writes) {
    const error = refused(await clerk.call(command, params), /Admin access required/);
    assert.equal(error.code, 403, command);
  }
  assert.equal(snapshot(), before);
  // Reading a setting stays open to every signed-in user.
  assert.deepEqual(ok(await clerk.call("get_app_setting", { key: "dateFormat" })), { key: "dateFormat", value: "dd/MM/yyyy" });
});

test("the last active administrator is never deleted nor demoted", async () => {
  const admin = await connect("1234");
  const adminId = userId("Admin");
  refused(await admin.call("delete_user", { id: adminId }), /last active administrator/);
  refused(await admin.call("update_user", { id: adminId, request: { role: "USER" } }), /last active administrator/);
  refused(await admin.call("update_user", { id: adminId, request: { isActive: false } }), /last active administrator/);
  assert.ok(server.users.has(adminId));

  // With a second active administrator, the first may go.
  const second = ok(await admin.call("create_user", { request: { name: "Bea", pin: "2468", role: "ADMIN", isActive: true } }));
  ok(await admin.call("delete_user", { id: adminId }));
  const bea = await connect("2468");
  refused(await bea.call("delete_user", { id: second.id }), /last active administrator/);
});

test("setup_admin works only while no administrator exists", async () => {
  const anon = await connect();
  refused(await anon.call("setup_admin", { name: "Eve", pin: "1111" }), /already exists/);
  assert.equal(userId("Eve"), undefined);

  const empty = await startTestServer({ port: 0 });
  try {
    const { ws, call } = await openClient(empty.wsUrl);
    await call("auth", {});
    ok(await call("setup_admin", { name: "Asha", pin: "4321" }));
    refused(await call("setup_admin", { name: "Eve", pin: "1111" }), /already exists/);
    ws.terminate();
  } finally {
    await empty.close();
  }
});

test("deleting a user ends its sessions and signs out its open connections", async () => {
  const admin = await connect("1234");
  const clerk = await connect("5678");
  const token = clerk.login.sessionToken;
  ok(await admin.call("delete_user", { id: userId("Clerk") }));
  refused(await clerk.call("get_app_setting", { key: "dateFormat" }), /Not signed in/);
  const again = await connect(undefined, { token });
  assert.equal(ok(again.auth).user_resumed, false);
  assert.equal(ok(await again.call("get_current_user")), null);
});

test("PINs are stored hashed, never answered, and unique among users", async () => {
  const admin = await connect("1234");
  const users = ok(await admin.call("get_users"));
  assert.ok(users.every((u) => !("pinHash" in u) && !("pin" in u)));
  const record = await server.control("user-record", { name: "Clerk" });
  assert.ok(!record.pinHash.includes("5678"));
  assert.match(record.pinHash, /^[0-9a-f]{32}:[0-9a-f]{64}$/);
  refused(await admin.call("create_user", { request: { name: "Twin", pin: "5678", role: "USER", isActive: true } }), /PIN already in use/);
  refused(await admin.call("update_user", { id: userId("Admin"), request: { pin: "5678" } }), /PIN already in use/);
  assert.equal(userId("Twin"), undefined);
});

test("failed sign-ins are limited per connection and across the server", async () => {
  server.signInLimit = { perConnection: 3, perServer: 5, lockMs: 60_000 };
  const a = await connect();
  for (let i = 0; i < 3; i += 1) refused(await a.call("login", { pin: "0000" }), /Invalid PIN/);
  // Locked: even the right PIN is turned away on this connection.
  refused(await a.call("login", { pin: "1234" }), /Too many sign-in attempts/);
  const b = await connect();
  ok(await b.call("login", { pin: "1234" }));
  for (let i = 0; i < 2; i += 1) refused(await b.call("login", { pin: "0000" }), /Invalid PIN/);
  // Five failures in all: a fresh connection is turned away too.
  const c = await connect();
  refused(await c.call("login", { pin: "1234" }), /Too many sign-in attempts/);
});

test("create_user checks the name, the PIN and the role", async () => {
  const admin = await connect("1234");
  const cases = [
    [{ name: "  ", pin: "1357", role: "USER", isActive: true }, /Name is required/],
    [{ name: "Ann", pin: "123", role: "USER", isActive: true }, /PIN must be 4 digits/],
    [{ name: "Ann", pin: "12345", role: "USER", isActive: true }, /PIN must be 4 digits/],
    [{ name: "Ann", pin: "12a4", role: "USER", isActive: true }, /PIN must be 4 digits/],
    [{ name: "Ann", pin: 1357, role: "USER", isActive: true }, /PIN must be 4 digits/],
    [{ name: "Ann", pin: "1357", role: "ROOT", isActive: true }, /Role must be USER or ADMIN/],
  ];
  for (const [request, message] of cases) refused(await admin.call("create_user", { request }), message);
  assert.equal(userId("Ann"), undefined);
  const ann = ok(await admin.call("create_user", { request: { name: "  Ann ", pin: "1357", role: "USER", isActive: true } }));
  assert.equal(ann.name, "Ann");
});

test("save_user_permissions stores only well-formed lists, and a signed-in user sees them at once", async () => {
  const admin = await connect("1234");
  const clerk = await connect("5678");
  const clerkId = userId("Clerk");
  const good = [{ tableId: "bank-payments", allowedColumns: ["slNo", "amount"], canDelete: true }];
  const bad = [
    [{ userId: clerkId, permissions: "all" }, /permissions must be a list/],
    [{ userId: clerkId, permissions: [{ tableId: "bank-payments", allowedColumns: '["slNo"]' }] }, /allowedColumns must be a list/],
    [{ userId: clerkId, permissions: [{ tableId: "bank-payments", allowedColumns: "slNo" }] }, /allowedColumns must be a list/],
    [{ userId: clerkId, permissions: [{ tableId: "bank-payments", allowedColumns: [1] }] }, /allowedColumns must be a list/],
    [{ userId: clerkId, permissions: [{ tableId: "salaries", allowedColumns: [] }] }, /Unknown table/],
    [{ userId: clerkId, permissions: [good[0], good[0]] }, /Two permissions/],
    [{ userId: clerkId, permissions: [{ tableId: "bank-receipts", allowedColumns: [], canDelete: "yes" }] }, /canDelete/],
    [{ userId: 999, permissions: good }, /User not found/],
  ];
  for (const [request, message] of bad) refused(await admin.call("save_user_permissions", { request }), message);
  assert.deepEqual(server.users.get(clerkId).permissions, []);

  ok(await admin.call("save_user_permissions", { request: { userId: clerkId, permissions: good } }));
  assert.deepEqual(ok(await clerk.call("get_current_user")).permissions, good);
});

test("save_app_setting refuses values the pages would refuse", async () => {
  const admin = await connect("1234");
  const cases = [
    ["maxSalesCashDateDays", "0"],
    ["maxSalesCashDateDays", "366"],
    ["maxSalesCashDateDays", "12abc"],
    ["maxSalesCashDateDays", ""],
    ["maxSalesCashDateDays", 30],
    ["dateFormat", "MM/dd/yyyy"],
    ["requiredFields:bank_payment", "[1]"],
  ];
  for (const [key, value] of cases) refused(await admin.call("save_app_setting", { key, request: { value } }));
  assert.equal(server.settings.get("maxSalesCashDateDays"), "7");
  assert.equal(server.settings.get("dateFormat"), "dd/MM/yyyy");
  ok(await admin.call("save_app_setting", { key: "maxSalesCashDateDays", request: { value: "365" } }));
  assert.equal(server.settings.get("maxSalesCashDateDays"), "365");
});

test("save_tally_settings refuses a port of 70000 and other malformed values", async () => {
  const admin = await connect("1234");
  const base = structuredClone(server.tally.settings);
  const cases = [
    { baseUrl: "http://127.0.0.1:70000" },
    { baseUrl: "ftp://127.0.0.1:9000" },
    { ttChargeAmount: -1 },
    { salaryChargeAmount: "5" },
    { requestTimeoutMs: 0 },
    { paymentGroups: "Sundry Creditors" },
    { bankNames: [{ code: "CBD", name: "" }] },
    { reconWriteMode: "always" },
  ];
  for (const change of cases) refused(await admin.call("save_tally_settings", { request: { ...base, ...change } }));
  assert.deepEqual(server.tally.settings, base);
});
