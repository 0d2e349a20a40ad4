import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { browserSuite, expect } from "../../support/browser";
import { openAs, sentSoFar, shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });
const card = (p: Page) => p.locator('[data-slot="backup-settings-card"]');
const button = (p: Page, name: string) => card(p).getByRole("button", { name, exact: true });
const lines = (p: Page) => card(p).locator('[data-slot="backup-log-line"]').allTextContents();
const backup = () => (suite.server as unknown as { backup: { settings: Record<string, unknown>; secrets: Record<string, string>; stepMs: number; held: boolean; release(): void } }).backup;

async function backupCard(): Promise<Page> {
  const p = await openAs(suite, "Admin", "/admin/settings");
  await card(p).locator("#backup-host").waitFor();
  await expect.poll(() => card(p).locator("#backup-host").inputValue()).toBe("backup.example.net");
  return p;
}

describe("scheduled backup card", () => {
  it("shows the stored settings without secrets, the status and the log newest first", async () => {
    const p = await backupCard();
    const password = card(p).locator("#backup-password");
    expect(await password.inputValue()).toBe("");
    expect(await password.getAttribute("placeholder")).toBe("•••••• (saved — enter new to replace)");
    expect(await card(p).locator("#backup-host-key").inputValue()).toMatch(/^SHA256:/);
    await expect.poll(() => lines(p)).toHaveLength(4);
    expect((await lines(p))[0]).toContain("[done] Uploaded ~/backups/velk-nightly.tar.zst");
    expect(await card(p).locator('[data-slot="backup-status"]').textContent()).toContain("Host share: copied — /srv/velk/backups/velk-nightly.tar.zst");
    await card(p).scrollIntoViewIfNeeded();
    await shot(p, "backup-card.png");
  });

  it.each([
    ["#backup-retention-local", "0", "Local retention must be at least 1 day"],
    ["#backup-retention-local", "-2", "Local retention must be at least 1 day"],
    ["#backup-retention-sftp", "-1", "SFTP retention must be at least 1 day"],
    ["#backup-port", "70000", "Invalid SFTP port"],
  ])("%s %j is refused with %j for Save and Back Up Now, nothing sent", async (box, value, message) => {
    const p = await backupCard();
    await card(p).locator(box).fill(value);
    await button(p, "Save Backup Settings").click();
    await toast(p, message).waitFor();
    await button(p, "Back Up Now").click();
    await expect.poll(() => p.locator("[data-sonner-toast]", { hasText: message }).count()).toBeGreaterThan(0);
    expect((await sentSoFar(suite)).filter((c) => c === "save_backup_settings" || c === "run_backup_now")).toEqual([]);
  });

  it("Test SFTP needs a typed password even when one is stored", async () => {
    const p = await backupCard();
    await button(p, "Test SFTP").click();
    await toast(p, "Enter the SFTP password before testing").waitFor();
    expect(await sentSoFar(suite)).not.toContain("test_backup_connection");
  });

  it("saving a typed password empties the box; another host forgets the fingerprint until a test pins it again", async () => {
    const p = await backupCard();
    await card(p).locator("#backup-host").fill(" sftp.example.org ");
    await card(p).locator("#backup-password").fill("n3w pass");
    await button(p, "Save Backup Settings").click();
    await toast(p, "Backup settings saved successfully").waitFor();
    const request = suite.server.received({ command: "save_backup_settings" })[0].params.request as Record<string, unknown>;
    expect([request.sftpHost, request.password, "privateKey" in request, "keyPassphrase" in request]).toEqual(["sftp.example.org", "n3w pass", false, false]);
    expect(await card(p).locator("#backup-password").inputValue()).toBe("");
    expect(await card(p).locator("#backup-password").getAttribute("placeholder")).toBe("•••••• (saved — enter new to replace)");
    expect(await card(p).locator("#backup-host-key").inputValue()).toBe("");
    await card(p).locator('[data-slot="host-key-unverified"]').waitFor();

    await card(p).locator("#backup-password").fill("n3w pass");
    await button(p, "Test SFTP").click();
    await toast(p, "Testing SFTP connection — watch the log below").waitFor();
    await expect.poll(() => card(p).locator("#backup-host-key").inputValue()).toMatch(/^SHA256:/);
    await card(p).locator('[data-slot="host-key-unverified"]').waitFor({ state: "detached" });
    expect(await card(p).locator("#backup-password").inputValue()).toBe("");
    expect((await lines(p))[0]).toContain("[test] Host key pinned");
  });

  it("every passing test shows the pinned key again and empties the password, the second as the first", async () => {
    backup().stepMs = 0;
    const p = await backupCard();
    const fingerprint = card(p).locator("#backup-host-key");
    for (const host of ["sftp.example.org", "sftp2.example.org"]) {
      await card(p).locator("#backup-host").fill(host);
      await button(p, "Save Backup Settings").click();
      await expect.poll(() => fingerprint.inputValue()).toBe("");
      await card(p).locator("#backup-password").fill("n3w pass");
      await button(p, "Test SFTP").click();
      await expect.poll(() => fingerprint.inputValue(), { message: host }).toMatch(/^SHA256:/);
      await card(p).locator('[data-slot="host-key-unverified"]').waitFor({ state: "detached" });
      expect(await card(p).locator("#backup-password").inputValue()).toBe("");
    }
  });

  it("a test that ends with the result the status already held reads the pinned key again and empties the password", async () => {
    // A server that does not forget the last result as a test starts, and sends the whole status.
    await suite.server.control("backup", { status: { lastStatus: "test-ok" }, settings: { hostKeySha256: "" } });
    const p = await backupCard();
    await expect.poll(() => card(p).locator('[data-slot="backup-status-value"]').textContent()).toBe("test-ok");
    await card(p).locator('[data-slot="host-key-unverified"]').waitFor();
    await card(p).locator("#backup-password").fill("typed");
    await suite.server.control("backup", { settings: { hostKeySha256: "SHA256:pinned-again" } });
    suite.server.push("BACKUP_PROGRESS", { running: true, phase: "test", overallPercent: 0, lastStatus: "test-ok", lastError: null });
    suite.server.push("BACKUP_PROGRESS", { running: false, phase: "idle", overallPercent: 100, lastStatus: "test-ok", lastError: null });
    await expect.poll(() => card(p).locator("#backup-host-key").inputValue()).toBe("SHA256:pinned-again");
    await card(p).locator('[data-slot="host-key-unverified"]').waitFor({ state: "detached" });
    expect(await card(p).locator("#backup-password").inputValue()).toBe("");
  });

  it("a run whose every step repeats the passed test's status keeps a password being typed", async () => {
    await suite.server.control("backup", { status: { lastStatus: "test-ok" } });
    const p = await backupCard();
    await expect.poll(() => card(p).locator('[data-slot="backup-status-value"]').textContent()).toBe("test-ok");
    await card(p).locator("#backup-password").fill("half typ");
    const whole = { ...((await suite.server.control("backup", {})) as { status: Record<string, unknown> }).status, running: true, lastStatus: "test-ok" };
    for (const [phase, overallPercent] of [["bundle", 0], ["copy", 30], ["upload", 60], ["upload", 90]] as const) {
      suite.server.push("BACKUP_PROGRESS", { ...whole, phase, overallPercent });
    }
    // The run ends with its own result, which reads the pinned key once; the steps before it,
    // pushed ahead of it on the same connection, asked for nothing.
    await suite.server.control("backup", { settings: { hostKeySha256: "SHA256:after-the-run" } });
    suite.server.push("BACKUP_PROGRESS", { ...whole, running: false, phase: "idle", overallPercent: 100, lastStatus: "ok" });
    await expect.poll(() => card(p).locator("#backup-host-key").inputValue()).toBe("SHA256:after-the-run");
    expect(suite.server.received({ command: "get_backup_settings" })).toHaveLength(2);
    expect(await card(p).locator("#backup-password").inputValue()).toBe("half typ");
  });

  it("a schedule that never runs is refused by the server, and the page says why; nothing is stored", async () => {
    const p = await backupCard();
    const before = JSON.stringify(backup().settings);
    await card(p).locator("#backup-schedule").fill("0 0 31 2 *");
    await button(p, "Save Backup Settings").click();
    await toast(p, "names no date that exists, so the backup would never run").waitFor();
    expect(JSON.stringify(backup().settings)).toBe(before);
    expect(await card(p).locator("#backup-schedule").inputValue()).toBe("0 0 31 2 *");
  });

  it("the key hint shows the command that strips a key's passphrase in place", async () => {
    const p = await backupCard();
    await card(p).locator("#backup-auth").click();
    await p.getByRole("option", { name: "Private key", exact: true }).click();
    const hint = card(p).locator("#backup-key").locator("xpath=..").locator("code");
    expect(await hint.textContent()).toBe('ssh-keygen -p -N "" -f ~/.ssh/id_rsa');
  });

  it("the card's loads start beside the page's own, not after them", { retry: 0 }, async () => {
    // The page's own settings never answer, so the page stays on its spinner.
    suite.server.script("get_app_setting", { noReply: true });
    const p = await openAs(suite, "Admin", "/admin/settings");
    for (const command of ["get_backup_settings", "get_backup_status", "get_backup_logs"]) await suite.server.waitForCommand(command);
    expect(await p.locator('[data-slot="settings-page"]').count()).toBe(0);
  });

  it("Back Up Now follows the pushed progress to the end; Clear empties the log and takes entries from 1 again", { retry: 0 }, async () => {
    const p = await backupCard();
    // The run stays at its first step until the test has seen it running.
    backup().held = true;
    await button(p, "Back Up Now").click();
    await toast(p, "Backup started — progress appears below").waitFor();
    await expect.poll(() => card(p).locator('[data-slot="backup-status"]').textContent(), { timeout: 10_000 }).toMatch(/Running — /);
    expect(await button(p, "Back Up Now").isDisabled()).toBe(true);
    backup().release();
    await expect.poll(() => card(p).locator('[data-slot="backup-status-value"]').textContent(), { timeout: 10_000 }).toBe("ok");
    expect(await card(p).locator('[data-slot="backup-status"]').textContent()).toMatch(/Uploaded: ~\/backups\/velk-\d{8}T\d{6}\.tar\.zst/);
    const all = await lines(p);
    expect(all[0]).toContain("[done] Uploaded");
    expect(new Set(all).size).toBe(all.length);

    // A refused Clear says so and leaves the log as it is.
    suite.server.script("clear_backup_logs", { error: "The log is being written" }, { times: 1 });
    await card(p).getByRole("button", { name: "Clear" }).click();
    await toast(p, "The log is being written").waitFor();
    expect(await lines(p)).toEqual(all);

    await card(p).getByRole("button", { name: "Clear" }).click();
    await card(p).getByText("No backup activity yet.").waitFor();
    suite.server.push("BACKUP_LOG", { seq: 1, timestamp: "2026-01-01T00:00:00Z", level: "error", phase: "upload", message: "after clear" });
    await expect.poll(() => lines(p)).toEqual(["2026-01-01T00:00:00Z [upload] after clear"]);
    suite.server.push("BACKUP_LOG", { seq: 1, timestamp: "x", level: "info", phase: "p", message: "repeat" });
    // The next entry, pushed behind the repeat on the same connection, shows once the repeat was handled.
    suite.server.push("BACKUP_LOG", { seq: 2, timestamp: "2026-01-01T00:00:01Z", level: "info", phase: "upload", message: "next" });
    await expect.poll(() => lines(p)).toContain("2026-01-01T00:00:01Z [upload] next");
    expect((await lines(p)).sort()).toEqual(["2026-01-01T00:00:00Z [upload] after clear", "2026-01-01T00:00:01Z [upload] next"]);
  });

  it("a failed load shows Retry and keeps the buttons off, so nothing overwrites the stored settings", async () => {
    suite.server.script("get_backup_settings", { error: "Backup store is busy" }, { times: 1 });
    const p = await openAs(suite, "Admin", "/admin/settings");
    await card(p).locator('[data-slot="load-error"]', { hasText: "Backup store is busy" }).waitFor();
    expect(await button(p, "Save Backup Settings").isDisabled()).toBe(true);
    await card(p).getByRole("button", { name: "Retry" }).click();
    await expect.poll(() => card(p).locator("#backup-host").inputValue()).toBe("backup.example.net");
    expect(await button(p, "Save Backup Settings").isDisabled()).toBe(false);
  });

  it("a failed read of the status and log says so with Retry, not that nothing ever ran", async () => {
    suite.server.script("get_backup_status", { error: "Status is unavailable" }, { times: 1 });
    const p = await openAs(suite, "Admin", "/admin/settings");
    await card(p).locator('[data-slot="load-error"]', { hasText: "Status is unavailable" }).waitFor();
    expect(await card(p).getByText("No backup activity yet.").count()).toBe(0);
    await card(p).locator('[data-slot="load-error"]').scrollIntoViewIfNeeded();
    await shot(p, "backup-status-failed.png");
    await card(p).getByRole("button", { name: "Retry" }).click();
    await expect.poll(() => lines(p)).toHaveLength(4);
    expect(await card(p).locator('[data-slot="load-error"]').count()).toBe(0);
  });
});
