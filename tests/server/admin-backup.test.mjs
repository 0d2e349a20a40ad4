// The scheduled backup over a real WebSocket on loopback: secrets kept but never answered,
// the values a write refuses, a non-administrator refused, and a test that pins the host key
// and reports through pushes.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import WebSocket from "ws";

import { startTestServer } from "./server.mjs";

let server;
let open = [];

beforeEach(async () => {
  server = await startTestServer({ port: 0, seed: true });
});
afterEach(async () => {
  for (const c of open) c.ws.terminate();
  open = [];
  await server?.close();
});

/** A connection after "auth", signed in with the PIN when one is given. */
async function connect(pin, { token } = {}) {
  const ws = new WebSocket(server.wsUrl);
  await new Promise((resolve, reject) => (ws.once("open", resolve), ws.once("error", reject)));
  const waiting = new Map();
  const events = [];
  let nextId = 1;
  ws.on("message", (data) => {
    const msg = JSON.parse(data.toString());
    if (!msg.event) waiting.get(msg.id)?.(msg);
    else events.push(msg);
  });
  const call = (command, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      ws.send(JSON.stringify({ id, command, params }));
    });
  const conn = { ws, call, events };
  open.push(conn);
  conn.auth = await call("auth", { app_version: "1.0.0", platform: "linux", ...(token ? { session_token: token } : {}) });
  if (pin) conn.login = ok(await call("login", { pin }));
  return conn;
}

const ok = (reply) => {
  assert.equal(reply.status, "success", JSON.stringify(reply.error));
  return reply.result;
};
const refused = (reply, message) => {
  assert.equal(reply.status, "error", `expected a refusal, got ${JSON.stringify(reply.result)}`);
  if (message) assert.match(reply.error.message, message);
  return reply.error;
};

const REQUEST = {
  enabled: true, schedule: "0 3 * * *", retentionLocalDays: 3, retentionSftpDays: 30, sftpHost: "sftp.example.org", sftpPort: 2222,
  sftpUser: "velk", sftpDir: "/velk/backups", authKind: "password", allowLegacySshRsa: false,
};
const until = async (check) => {
  for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(check());
};

test("secrets are kept but never answered; an empty secret keeps the stored one", async () => {
  const admin = await connect("1234");
  ok(await admin.call("save_backup_settings", { request: { ...REQUEST, password: "s3cret", keyPassphrase: "" } }));
  const answer = ok(await admin.call("get_backup_settings"));
  assert.equal(JSON.stringify(answer).includes("s3cret"), false);
  assert.deepEqual([answer.hasPassword, answer.hasPrivateKey, answer.hasKeyPassphrase], [true, false, false]);
  ok(await admin.call("save_backup_settings", { request: { ...REQUEST, password: "" } }));
  assert.equal(server.backup.secrets.password, "s3cret");
  // Another endpoint forgets the pinned key.
  assert.equal(answer.hostKeySha256, "");
  assert.equal(answer.hostKeyEndpoint, "sftp.example.org:2222");
});

test("malformed backup requests are refused and change nothing", async () => {
  const admin = await connect("1234");
  const before = JSON.stringify(server.backup.settings);
  for (const [change, message] of [
    [{ sftpPort: 70000 }, /Invalid SFTP port/],
    [{ retentionLocalDays: -1 }, /Local retention/],
    [{ retentionSftpDays: 0 }, /SFTP retention/],
    [{ schedule: "daily" }, /cron/],
    [{ authKind: "kerberos" }, /authKind/],
    [{ password: 1234 }, /password must be text/],
  ]) {
    refused(await admin.call("save_backup_settings", { request: { ...REQUEST, ...change } }), message);
  }
  refused(await admin.call("save_backup_settings", { request: "not an object" }), /object/);
  refused(await admin.call("test_backup_connection", { request: { ...REQUEST, sftpPort: 70000, password: "x", privateKey: "", keyPassphrase: "" } }), /Invalid SFTP port/);
  assert.equal(JSON.stringify(server.backup.settings), before);
});

test("a USER session is refused every backup command", async () => {
  const clerk = await connect("5678");
  const before = JSON.stringify([server.backup.settings, server.backup.secrets, server.backup.logs.length]);
  for (const [command, params] of [
    ["get_backup_settings", {}],
    ["save_backup_settings", { request: REQUEST }],
    ["get_backup_status", {}],
    ["get_backup_logs", { limit: 300 }],
    ["clear_backup_logs", {}],
    ["run_backup_now", { request: REQUEST }],
    ["test_backup_connection", { request: { ...REQUEST, password: "x", privateKey: "", keyPassphrase: "" } }],
  ]) {
    assert.equal(refused(await clerk.call(command, params), /Admin access required/).code, 403, command);
  }
  assert.equal(JSON.stringify([server.backup.settings, server.backup.secrets, server.backup.logs.length]), before);
});

test("a test pins the host key and reports through pushes; a run uploads only with a pinned key", async () => {
  server.backup.stepMs = 0;
  const admin = await connect("1234");
  ok(await admin.call("test_backup_connection", { request: { ...REQUEST, password: "pw", privateKey: "", keyPassphrase: "" } }));
  await until(() => server.backup.status.lastStatus === "test-ok");
  const pinned = ok(await admin.call("get_backup_settings")).hostKeySha256;
  assert.match(pinned, /^SHA256:/);
  const pushes = admin.events.map((e) => e.event);
  assert.ok(pushes.includes("BACKUP_PROGRESS") && pushes.includes("BACKUP_LOG"));
  const seqs = admin.events.filter((e) => e.event === "BACKUP_LOG").map((e) => e.data.seq);
  assert.deepEqual(seqs, [...seqs].sort((a, b) => a - b));

  ok(await admin.call("run_backup_now", { request: REQUEST }));
  await until(() => server.backup.status.running === false && server.backup.status.lastStatus === "ok");
  assert.match(server.backup.status.remoteFile, /^\/velk\/backups\/velk-/);

  // A different key on the same endpoint fails the test and keeps the pin.
  server.backup.hostKey = "spoofed";
  ok(await admin.call("test_backup_connection", { request: { ...REQUEST, password: "", privateKey: "", keyPassphrase: "" } }));
  await until(() => server.backup.status.lastStatus === "test-failed");
  assert.equal(server.backup.settings.hostKeySha256, pinned);

  ok(await admin.call("clear_backup_logs"));
  assert.deepEqual(ok(await admin.call("get_backup_logs", { limit: 300 })), []);
});
