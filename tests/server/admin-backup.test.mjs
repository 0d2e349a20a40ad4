// The scheduled backup over a real WebSocket on loopback: secrets kept but never answered,
// the values a write refuses, a non-administrator refused, and a test that pins the host key
// and reports through pushes.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";

import { nextRun } from "./extensions/backup-schedule.mjs";
import { startTestServer } from "./server.mjs";
import { clientPool, ok, pushOf, refused, until } from "./ws-client.mjs";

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
    [{ schedule: "60 3 * * *" }, /cron/],
    [{ schedule: "0 3 * * 8" }, /cron/],
    [{ schedule: "0 0 31 2 *" }, /"0 0 31 2 \*" names no date that exists, so the backup would never run/],
    [{ schedule: "0 0 30 2 *" }, /never run/],
    [{ schedule: "15 4 31 4,6,9,11 *" }, /never run/],
    [{ authKind: "kerberos" }, /authKind/],
    [{ password: 1234 }, /password must be text/],
  ]) {
    refused(await admin.call("save_backup_settings", { request: { ...REQUEST, ...change } }), message);
  }
  refused(await admin.call("save_backup_settings", { request: "not an object" }), /object/);
  refused(await admin.call("run_backup_now", { request: { ...REQUEST, schedule: "0 0 31 2 *" } }), /never run/);
  refused(await admin.call("test_backup_connection", { request: { ...REQUEST, sftpPort: 70000, password: "x", privateKey: "", keyPassphrase: "" } }), /Invalid SFTP port/);
  assert.equal(JSON.stringify(server.backup.settings), before);
});

test("schedules that run only on some days, however rare, are kept", async () => {
  const admin = await connect("1234");
  for (const schedule of ["0 0 29 2 *", "0 0 31 * *", "0 0 31 2 1"]) {
    ok(await admin.call("save_backup_settings", { request: { ...REQUEST, schedule } }));
    assert.equal(server.backup.settings.schedule, schedule);
    assert.notEqual(ok(await admin.call("get_backup_status")).nextRunAt, null, schedule);
  }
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

test("a test forgets the last result as it starts, so a second pass is news too", async () => {
  server.backup.stepMs = 0;
  server.backup.status.lastStatus = "test-ok";
  const admin = await connect("1234");
  ok(await admin.call("test_backup_connection", { request: { ...REQUEST, password: "pw", privateKey: "", keyPassphrase: "" } }));
  const progress = () => admin.pushes.filter((e) => e.event === "BACKUP_PROGRESS" && "lastStatus" in e.data).map((e) => e.data.lastStatus);
  await pushOf(admin, "BACKUP_PROGRESS", 0, (d) => d.lastStatus === "test-ok");
  assert.deepEqual(progress(), [null, "test-ok"]);
});

// Local times: the schedule is in the server's zone.
const at = (y, m, d, h, mi) => new Date(y, m - 1, d, h, mi).toISOString();

test("the next run is the schedule's next minute in the server's zone", () => {
  const zone = process.env.TZ;
  try {
    for (const tz of ["Asia/Dubai", "America/New_York"]) {
      process.env.TZ = tz;
      // Tuesday 10 March 2026, 14:07:33.
      const from = new Date(2026, 2, 10, 14, 7, 33);
      for (const [schedule, next] of [
        ["0 3 * * *", at(2026, 3, 11, 3, 0)],
        ["*/15 * * * *", at(2026, 3, 10, 14, 15)],
        ["7 14 * * *", at(2026, 3, 11, 14, 7)],
        ["30 4 1 * *", at(2026, 4, 1, 4, 30)],
        ["0 9 * * mon-fri", at(2026, 3, 11, 9, 0)],
        ["0 3 * * 0", at(2026, 3, 15, 3, 0)],
        ["0 3 * * 7", at(2026, 3, 15, 3, 0)],
        ["0 12 15 * fri", at(2026, 3, 13, 12, 0)],
        ["5/20 8-9 * * *", at(2026, 3, 11, 8, 5)],
        ["0 0 29 2 *", at(2028, 2, 29, 0, 0)],
        ["0 0 31 2 *", null],
        ["daily", null],
      ]) {
        assert.equal(nextRun(schedule, from)?.toISOString() ?? null, next, `${tz} ${schedule}`);
      }
    }
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});

test("the status's next run follows the saved schedule, and a save pushes it", async () => {
  const admin = await connect("1234");
  const next = (schedule) => nextRun(schedule, new Date()).toISOString();
  assert.equal(ok(await admin.call("get_backup_status")).nextRunAt, next("0 3 * * *"));
  ok(await admin.call("save_backup_settings", { request: { ...REQUEST, schedule: "30 4 * * *" } }));
  const pushed = await pushOf(admin, "BACKUP_PROGRESS", 0, (d) => "nextRunAt" in d);
  assert.deepEqual(pushed.data, { nextRunAt: next("30 4 * * *") });
  assert.equal(ok(await admin.call("get_backup_status")).nextRunAt, next("30 4 * * *"));
});
