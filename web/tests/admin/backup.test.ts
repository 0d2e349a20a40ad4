import { describe, expect, it } from "vitest";

import {
  appendPushedLog,
  backupRequest,
  DEFAULT_STATUS,
  endpointOf,
  isNewResult,
  mergeFetchedLog,
  newBackupForm,
  NO_SECRETS,
  secretsInClear,
  testRequest,
  transferText,
  type BackupForm,
  type BackupLogState,
} from "@/lib/admin/backup";
import type { BackupStatus } from "@/lib/server-api";

const form = (change: Partial<BackupForm> = {}): BackupForm => ({ ...newBackupForm(), sftpHost: " backup.example.net ", sftpUser: " velk ", ...change });
const problemOf = (r: ReturnType<typeof backupRequest>) => ("problem" in r ? r.problem : null);

describe("backup request checks", () => {
  it.each<[Partial<BackupForm>, string | null]>([
    [{}, null],
    [{ retentionLocalDays: "0", sftpPort: "70000" }, "Local retention must be at least 1 day"],
    [{ retentionLocalDays: "-3" }, "Local retention must be at least 1 day"],
    [{ retentionLocalDays: "" }, "Local retention must be at least 1 day"],
    [{ retentionLocalDays: "2.5" }, "Local retention must be at least 1 day"],
    [{ retentionSftpDays: "-1", sftpPort: "0" }, "SFTP retention must be at least 1 day"],
    [{ sftpPort: "70000" }, "Invalid SFTP port"],
    [{ sftpPort: "0" }, "Invalid SFTP port"],
    [{ sftpPort: "22a" }, "Invalid SFTP port"],
    [{ sftpPort: "65535" }, null],
  ])("%j gives %j", (change, problem) => {
    expect(problemOf(backupRequest(form(change), NO_SECRETS))).toBe(problem);
  });

  it("sends only typed secrets; the key trimmed, the password as typed; names trimmed", () => {
    const r = backupRequest(form(), { password: " p w ", privateKey: "  \n ", keyPassphrase: "" });
    expect(r).toEqual({
      request: {
        enabled: false,
        schedule: "0 3 * * *",
        retentionLocalDays: 3,
        retentionSftpDays: 30,
        sftpHost: "backup.example.net",
        sftpPort: 22,
        sftpUser: "velk",
        sftpDir: "~/backups",
        authKind: "password",
        allowLegacySshRsa: false,
        password: " p w ",
      },
    });
    const key = backupRequest(form({ authKind: "key" }), { password: "", privateKey: "\n-----KEY-----\n", keyPassphrase: "x" });
    expect("request" in key && [key.request.password, key.request.privateKey, key.request.keyPassphrase]).toEqual([undefined, "-----KEY-----", "x"]);
  });
});

describe("SFTP test request", () => {
  it.each<[Partial<BackupForm>, Partial<typeof NO_SECRETS>, string | null]>([
    [{ sftpHost: " " }, { password: "p" }, "Enter the SFTP host before testing"],
    [{ sftpPort: "" }, { password: "p" }, "Enter the SFTP port before testing"],
    [{ sftpUser: "" }, { password: "p" }, "Enter the SFTP user before testing"],
    [{ sftpDir: " " }, { password: "p" }, "Enter the SFTP directory before testing"],
    [{}, {}, "Enter the SFTP password before testing"],
    [{ authKind: "key" }, { privateKey: "  " }, "Enter the SFTP private key before testing"],
    [{ sftpPort: "70000" }, { password: "p" }, "Invalid SFTP port"],
    [{}, { password: "p" }, null],
  ])("%j with %j gives %j", (change, secrets, problem) => {
    const r = testRequest(form(change), { ...NO_SECRETS, ...secrets });
    expect("problem" in r ? r.problem : null).toBe(problem);
  });

  it("always carries the three secrets and no schedule or retention", () => {
    const r = testRequest(form({ authKind: "key" }), { ...NO_SECRETS, privateKey: " k " });
    expect("request" in r && r.request).toEqual({
      enabled: false, sftpHost: "backup.example.net", sftpPort: 22, sftpUser: "velk", sftpDir: "~/backups",
      authKind: "key", allowLegacySshRsa: false, password: "", privateKey: "k", keyPassphrase: "",
    });
  });

  it("names the endpoint by trimmed host and port number", () => {
    expect(endpointOf({ sftpHost: " h ", sftpPort: "022" })).toBe("h:22");
  });
});

describe("backup log", () => {
  const e = (seq: number) => ({ seq, timestamp: "t", level: "info", phase: "p", message: `m${seq}` });
  const empty: BackupLogState = { entries: [], lastSeq: 0 };

  it("merges fetched entries by seq without repeats and takes the last fetched seq", () => {
    const s = mergeFetchedLog({ entries: [e(5)], lastSeq: 5 }, [e(3), e(5), e(4)]);
    expect(s.entries.map((x) => x.seq)).toEqual([3, 4, 5]);
    expect(s.lastSeq).toBe(5);
    expect(mergeFetchedLog(empty, []).lastSeq).toBe(0);
  });

  it("ignores pushed entries not above the last accepted seq; after a clear, 1 is accepted", () => {
    let s = appendPushedLog(empty, e(2));
    s = appendPushedLog(s, e(2));
    s = appendPushedLog(s, e(1));
    s = appendPushedLog(s, { seq: "3" });
    expect(s.entries.map((x) => x.seq)).toEqual([2]);
    expect(appendPushedLog(empty, e(1)).entries).toHaveLength(1);
  });

  it("keeps the newest 300 both when fetched and when pushed", () => {
    let s = mergeFetchedLog(empty, Array.from({ length: 300 }, (_, i) => e(i + 1)));
    expect(s.entries).toHaveLength(300);
    s = appendPushedLog(s, e(301));
    expect(s.entries).toHaveLength(300);
    expect(s.entries[0].seq).toBe(2);
    expect(mergeFetchedLog(empty, Array.from({ length: 310 }, (_, i) => e(i + 1))).entries[0].seq).toBe(11);
  });
});

describe("texts and warnings", () => {
  it.each([
    ["wss://backup.example.net/ws", false],
    ["WSS://backup.example.net/ws", false],
    ["ws://127.0.0.1:8080/ws", false],
    ["ws://localhost:8080/ws", false],
    ["ws://[::1]:8080/ws", false],
    ["ws://192.168.1.20:8080/ws", true],
    ["ws://server.office.lan/ws", true],
    ["", false],
  ])("secrets over %j travel in clear: %j", (url, clear) => {
    expect(secretsInClear(url)).toBe(clear);
  });

  it("transfer line", () => {
    const fmt = (n: number) => `${n}B`;
    expect(transferText({ bytesTotal: 0 }, fmt)).toBeNull();
    expect(transferText({ bytesSent: 5, bytesTotal: 10 }, fmt)).toBe("Transferred 5B / 10B");
    expect(transferText({ bytesSent: 5, bytesTotal: 10, speedBytesPerSec: 2, etaSeconds: -1.4 }, fmt)).toBe("Transferred 5B / 10B at 2B/s — 0s left");
  });
});

describe("pushed results", () => {
  const idle = (lastStatus: string | null): BackupStatus => ({ ...DEFAULT_STATUS, lastStatus });
  const running = (lastStatus: string | null): BackupStatus => ({ ...DEFAULT_STATUS, running: true, phase: "upload", lastStatus });
  it.each<[string, BackupStatus, Partial<BackupStatus>, boolean]>([
    ["a test passes after the result was forgotten", running(null), { running: false, lastStatus: "test-ok" }, true],
    ["a run fails after a passed test", running("test-ok"), { running: false, lastStatus: "failed" }, true],
    ["a second test passes, the old result never forgotten", running("test-ok"), { running: false, lastStatus: "test-ok" }, true],
    ["a run's step repeats the whole status", running("test-ok"), { running: true, phase: "upload", overallPercent: 60, lastStatus: "test-ok" }, false],
    ["a run starts carrying the old result", idle("test-ok"), { running: true, phase: "bundle", lastStatus: "test-ok" }, false],
    ["the idle status pushed again", idle("test-ok"), { running: false, phase: "idle", lastStatus: "test-ok" }, false],
    ["the next run's time alone", idle("test-ok"), { nextRunAt: "2026-12-16T03:00:00Z" }, false],
    ["a test starts and forgets the result", idle("ok"), { running: true, phase: "test", lastStatus: null }, false],
  ])("%s: %s", (_name, before, push, expected) => {
    expect(isNewResult(before, { ...before, ...push })).toBe(expected);
  });
});
