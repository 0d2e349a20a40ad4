// The scheduled backup over a real WebSocket on loopback: secrets kept but never answered,
// the values a write refuses, a non-administrator refused, and a test that pins the host key
// and reports through pushes.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";

import { startTestServer } from "./server.mjs";
import { clientPool, ok, refused, until } from "./ws-client.mjs";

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

const REQUEST = {
  enabled: true, schedule: "0 3 * * *", retentionLocalDays: 3, retentionSftpDays: 30, sftpHost: "sftp.example.org", sftpPort: 2222,
  sftpUser: "velk", sftpDir: "/velk/backups", authKind: "password", allowLegacySshRsa: false,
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
  const pushes = admin.pushes.map((e) => e.event);
  assert.ok(pushes.includes("BACKUP_PROGRESS") && pushes.includes("BACKUP_LOG"));
  const seqs = admin.pushes.filter((e) => e.event === "BACKUP_LOG").map((e) => e.data.seq);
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
