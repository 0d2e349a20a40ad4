import { afterEach, describe, expect, it } from "vitest";

import { downloadAddress, isNewerVersion, isSecureChannel, isValidAnnouncement } from "@/lib/updater/announcement";
import { countdown, formatMinutesSeconds } from "@/lib/updater/countdown";
import { readSnooze, snoozeVersion } from "@/lib/updater/snooze";

describe("isNewerVersion", () => {
  it.each([
    ["3.3.0", "3.2.8", true],
    ["v3.3.0", "3.2.8", true],
    ["3.2.8", "3.2.8", false],
    ["3.2.7", "3.2.8", false],
    ["3.3.0-beta.1", "3.3.0", false],
    ["3.3.0", "3.3.0-beta.1", true],
    ["3.3.0-beta.2", "3.3.0-beta.1", false],
    ["3.10.0", "3.9.9", true],
    ["3.3", "3.2.8", false],
    ["3.3.0+build.7", "3.2.8", true],
    [" 4.0.0 ", "3.2.8", true],
    ["4.0.0", "garbage", false],
  ])("%s against %s is %s", (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer);
  });
});

const good = { platform: "linux", version: "3.3.0", file: { name: "VELK-3.3.0.run", size: 10, sha256: "ab" } };
const withFile = (file: Partial<typeof good.file>) => ({ ...good, file: { ...good.file, ...file } });

describe("isValidAnnouncement", () => {
  it.each([
    ["a whole announcement", good, true],
    ["a name of 128 characters", withFile({ name: "n".repeat(128) }), true],
    ["size 0", withFile({ size: 0 }), true],
    ["a name of 129 characters", withFile({ name: "n".repeat(129) }), false],
    ["a name of 128 characters but more bytes", withFile({ name: "é".repeat(100) }), false],
    ["a leading dot", withFile({ name: ".x.run" }), false],
    ["two dots", withFile({ name: "a..run" }), false],
    ["a path", withFile({ name: "../x" }), false],
    ["a backslash", withFile({ name: "a\\b" }), false],
    ["a control character", withFile({ name: "a\nb" }), false],
    ["a negative size", withFile({ size: -1 }), false],
    ["a size as text", withFile({ size: "10" as unknown as number }), false],
    ["a blank digest", withFile({ sha256: "  " }), false],
    ["a blank version", { ...good, version: " " }, false],
    ["no file", { ...good, file: null }, false],
    ["not an object", "3.3.0", false],
    ["null", null, false],
  ])("%s: %s", (_name, value, valid) => {
    expect(isValidAnnouncement(value)).toBe(valid);
  });
});

describe("addresses and channels", () => {
  it("puts the name into the address as one encoded segment", () => {
    expect(downloadAddress("http://h:1/", "VELK Setup #3.run")).toBe("http://h:1/downloads/VELK%20Setup%20%233.run");
  });
  it.each([
    ["wss://h/ws", "http://h/downloads/x", true],
    ["ws://h/ws", "https://h/downloads/x", true],
    ["ws://h/ws", "http://h/downloads/x", false],
    [null, "http://h/downloads/x", false],
  ])("over %s with %s a silent install is trusted: %s", (ws, url, trusted) => {
    expect(isSecureChannel(ws, url)).toBe(trusted);
  });
});

describe("snooze", () => {
  afterEach(() => localStorage.clear());
  it("holds a version for 24 hours and then removes itself", () => {
    snoozeVersion("3.3.0", 1000);
    expect(readSnooze(1000 + 86_399_999)).toEqual({ version: "3.3.0", until: 1000 + 86_400_000 });
    expect(readSnooze(1000 + 86_400_000)).toBeNull();
    expect(localStorage.getItem("velk-update-snooze")).toBeNull();
  });
  it.each(["not json", '{"version":3,"until":5}', '{"version":"3.3.0","until":"5"}'])("treats %s as no snooze and keeps it", (raw) => {
    localStorage.setItem("velk-update-snooze", raw);
    expect(readSnooze(0)).toBeNull();
    expect(localStorage.getItem("velk-update-snooze")).toBe(raw);
  });
});

describe("countdown", () => {
  const idle = 900_000;
  it.each([
    ["before 15 idle minutes", { now: idle - 1, lastActivity: 0, postponedUntil: null }, false, 60],
    ["at 15 idle minutes", { now: idle, lastActivity: 0, postponedUntil: null }, true, 60],
    ["59.9 s later", { now: idle + 59_900, lastActivity: 0, postponedUntil: null }, true, 1],
    ["past the end", { now: idle + 75_000, lastActivity: 0, postponedUntil: null }, true, 0],
    ["postponed, not yet", { now: 500_000, lastActivity: 0, postponedUntil: 600_000 }, false, 60],
    ["postponed, come", { now: 601_000, lastActivity: 0, postponedUntil: 600_000 }, true, 59],
  ])("%s", (_name, clock, counting, remaining) => {
    expect(countdown(clock)).toEqual({ counting, remaining });
  });
  it("shows minutes and seconds with two digits", () => {
    expect([60, 59, 5, 0].map(formatMinutesSeconds)).toEqual(["01:00", "00:59", "00:05", "00:00"]);
  });
});
