import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { browserSuite, expect } from "../../support/browser";
import { openAs, receivedCommands, sentSoFar, shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });

const card = (p: Page, name: string) => p.locator('[data-slot="reminder-card"]', { hasText: name });
const editor = (p: Page) => p.locator('[data-slot="reminder-editor"]');
const sent = (command: string) => suite.server.received({ command }).map((r) => r.params.request);
const stored = (name: string) => (suite.server as unknown as { reminders: { configs: Record<string, unknown>[] } }).reminders.configs.find((c) => c.name === name);

async function remindersPage(): Promise<Page> {
  const p = await openAs(suite, "Admin", "/admin/reminders");
  await card(p, "Daily Deposit Entry").waitFor();
  return p;
}

async function choose(p: Page, id: string, option: string) {
  await p.locator(`#${id}`).click();
  await p.getByRole("option", { name: option, exact: true }).click();
}

describe("reminders page", () => {
  it("lists the rules; the badge sends only the active flag", async () => {
    const p = await remindersPage();
    const weekly = card(p, "Payment narrations");
    expect(await weekly.textContent()).toContain("10:00 · Weekly (mon, thu) · Incomplete field");
    expect(await weekly.textContent()).toContain("Bank Payments");
    await shot(p, "reminders.png");
    await weekly.getByRole("button", { name: "Inactive" }).click();
    // Exactly: "Active" alone would match the "Inactive" badge at once.
    await weekly.getByRole("button", { name: "Active", exact: true }).waitFor();
    expect(sent("update_reminder_config")).toEqual([{ isActive: true }]);
    expect(stored("Payment narrations")).toMatchObject({ isActive: true, repeatDays: ["mon", "thu"] });
  });

  it("refuses an incomplete rule without sending it, then creates an incomplete-field rule", async () => {
    const p = await remindersPage();
    await p.getByRole("button", { name: "New Reminder" }).click();
    await editor(p).getByRole("button", { name: "Create Reminder" }).click();
    await toast(p, "Name is required").waitFor();
    await p.locator("#reminder-name").fill("  Receipts without party ");
    await p.locator("#reminder-message").fill("Fill in the party.");
    await choose(p, "reminder-condition", "Incomplete field");
    await editor(p).getByRole("button", { name: "Type" }).click();
    // Another table forgets the chosen fields and takes its first date field.
    await choose(p, "reminder-table", "Bank Receipts");
    await editor(p).getByText("Select at least one field to check.").waitFor();
    await editor(p).getByRole("button", { name: "Create Reminder" }).click();
    await toast(p, "Select at least one field to check for incomplete field condition").waitFor();
    await editor(p).getByRole("button", { name: "Party" }).click();
    await p.locator("#reminder-lookback").fill("0");
    await p.locator("#reminder-window").fill("");
    await choose(p, "reminder-target", "Specific roles");
    await editor(p).getByRole("button", { name: "Create Reminder" }).click();
    await toast(p, "Select at least one recipient, or switch to table permission").waitFor();
    await p.locator("#reminder-window").fill("2000");
    await editor(p).getByRole("button", { name: "User", exact: true }).click();
    await editor(p).getByRole("button", { name: "Create Reminder" }).click();
    await toast(p, "Check window must be between 1 and 1440 minutes").waitFor();
    expect(await sentSoFar(suite)).not.toContain("create_reminder_config");
    await p.locator("#reminder-window").fill("0");
    await shot(p, "reminder-editor.png");
    await editor(p).getByRole("button", { name: "Create Reminder" }).click();
    await toast(p, "Reminder created").waitFor();
    await card(p, "Receipts without party").waitFor();
    expect(sent("create_reminder_config")).toEqual([
      {
        name: "Receipts without party",
        tableId: "BankReceipt",
        repeatPattern: "daily",
        triggerTime: "10:00",
        checkWindowMinutes: 60,
        conditionType: "INCOMPLETE_FIELD",
        conditionConfig: { dateField: "chequeDate", fields: ["party"], lookbackDays: 7 },
        message: "Fill in the party.",
        isActive: true,
        targetType: "ROLES",
        targetIds: ["USER"],
      },
    ]);
  });

  it("editing: a weekly rule made daily sends no days; table permission sends no recipients", async () => {
    const p = await remindersPage();
    await card(p, "Payment narrations").getByRole("button", { name: "Edit" }).click();
    await choose(p, "reminder-pattern", "Daily");
    await choose(p, "reminder-target", "Anyone with table access");
    await editor(p).getByRole("button", { name: "Save Changes" }).click();
    await toast(p, "Reminder updated").waitFor();
    const [request] = sent("update_reminder_config") as Record<string, unknown>[];
    expect(request.repeatDays).toBeUndefined();
    expect(request.targetIds).toEqual([]);
    expect(stored("Payment narrations")).toMatchObject({ repeatPattern: "daily", targetType: "PERMISSION", targetIds: [] });
    expect(stored("Payment narrations")!.repeatDays).toBeUndefined();
  });

  it("a rule whose condition arrives as text opens with the defaults", async () => {
    await suite.server.control("reminders", {
      configs: [{ name: "Odd rule", tableId: "BankPayment", repeatPattern: "daily", triggerTime: "08:00", checkWindowMinutes: 5, conditionType: "INCOMPLETE_FIELD", conditionConfig: '{"dateField":"pvDate"}', message: "m", isActive: true, targetType: "PERMISSION", targetIds: [] }],
    });
    const p = await openAs(suite, "Admin", "/admin/reminders");
    await card(p, "Odd rule").getByRole("button", { name: "Edit" }).click();
    expect(await p.locator("#reminder-lookback").inputValue()).toBe("7");
    expect(await p.locator("#reminder-date-field").textContent()).toBe("");
    await editor(p).getByText("Select at least one field to check.").waitFor();
  });

  it("Test now reports the condition, and the logs show details as compact JSON", async () => {
    const p = await remindersPage();
    const deposit = card(p, "Daily Deposit Entry");
    await deposit.getByRole("button", { name: "Test now" }).click();
    const result = p.locator("[data-sonner-toast]", { hasText: /Condition (violated|met): / });
    await result.waitFor();
    // That toast itself: the sign-in's catch-up toast may come later and be the first.
    expect(await result.textContent()).toMatch(/Reminder "Daily Deposit Entry" would (fire now|NOT fire)\./);
    await deposit.getByRole("button", { name: "View logs" }).click();
    const rows = p.locator('[data-slot="reminder-log"]');
    await expect.poll(() => rows.count()).toBe(3);
    expect(await rows.nth(1).textContent()).toContain('{"status":"no BankDailyDeposit entries dated today","count":0}');
    expect(await rows.nth(1).textContent()).toContain("Triggered");
    expect(await rows.nth(2).textContent()).toContain("OK");
    expect(await rows.nth(2).textContent()).toMatch(/[A-Z][a-z]{2} \d{1,2}, \d{4} \d{2}:\d{2}:\d{2}/);
    await shot(p, "reminder-logs.png");
  });

  it("a slow log answer for one rule never shows in another rule's dialog", { retry: 0 }, async () => {
    suite.server.script("get_reminder_logs", { swallow: true }, { times: 1 });
    const p = await remindersPage();
    await card(p, "Daily Deposit Entry").getByRole("button", { name: "View logs" }).click();
    const [slow] = await suite.server.waitForCommand("get_reminder_logs");
    await p.keyboard.press("Escape");
    await p.getByRole("dialog").waitFor({ state: "detached" });
    await card(p, "Payment narrations").getByRole("button", { name: "View logs" }).click();
    await p.getByRole("dialog").getByText("No logs yet. The checker runs every 60 seconds.").waitFor();
    const other = { id: 901, triggered: true, checkedAt: new Date().toISOString(), details: { status: "from the deposit rule" } };
    suite.server.sendRaw(JSON.stringify({ id: slow.id, status: "success", result: [other] }), { to: slow.conn });
    // A push after the old answer on the same connection: once it shows, that answer was handled.
    suite.server.push("NOTIFICATION", { title: "Later", body: "Sent after the old answer" }, { to: slow.conn });
    await toast(p, "Sent after the old answer").waitFor();
    expect(await p.locator('[data-slot="reminder-log"]').count()).toBe(0);
    expect(await p.getByRole("dialog").textContent()).toContain("No logs yet.");
  });

  it("a failed list load says so with Retry, not that there are no rules", async () => {
    suite.server.script("get_reminder_configs", { error: "Reminder store is busy" }, { times: 1 });
    const p = await openAs(suite, "Admin", "/admin/reminders");
    await p.locator('[data-slot="load-error"]', { hasText: "Reminder store is busy" }).waitFor();
    expect(await p.getByText("No reminder rules configured").count()).toBe(0);
    await shot(p, "reminders-load-failed.png");
    await p.getByRole("button", { name: "Retry" }).click();
    await card(p, "Daily Deposit Entry").waitFor();
    expect(await p.locator('[data-slot="load-error"]').count()).toBe(0);
  });

  it("a test notification that cannot be shown is logged as a test's", async () => {
    // No deposit at all, so the rule fires.
    suite.server.records.get("BANK_DEPOSIT")!.clear();
    const p = await remindersPage();
    await p.context().grantPermissions(["notifications"], { origin: suite.site.url });
    // The bridge double knows no notification command, so showing one fails; keep the log lines.
    await p.evaluate(() => {
      const w = window as unknown as { __logged: string[]; __VELK__: { invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> } };
      const invoke = w.__VELK__.invoke.bind(w.__VELK__);
      w.__logged = [];
      w.__VELK__.invoke = (cmd, args) => {
        if (cmd === "log_message") w.__logged.push(String(args?.message));
        return invoke(cmd, args);
      };
    });
    await card(p, "Daily Deposit Entry").getByRole("button", { name: "Test now" }).click();
    await toast(p, "Condition violated: no BankDailyDeposit entries dated today").waitFor();
    const failures = () => p.evaluate(() => (window as unknown as { __logged: string[] }).__logged.filter((m) => m.includes("OS notification")));
    await expect.poll(failures).toHaveLength(1);
    expect((await failures())[0]).toMatch(/^Failed to send test OS notification:/);
  });

  it("deletes after the confirmation; cancelling keeps the rule", async () => {
    const p = await remindersPage();
    const answers = [false, true];
    const asked: string[] = [];
    p.on("dialog", (d) => {
      asked.push(d.message());
      void (answers.shift() ? d.accept() : d.dismiss());
    });
    await card(p, "Daily Deposit Entry").getByRole("button", { name: "Delete" }).click();
    await card(p, "Daily Deposit Entry").getByRole("button", { name: "Delete" }).click();
    await toast(p, "Reminder deleted").waitFor();
    // The accepted delete came after the cancelled one on the same connection: only it was sent.
    expect(receivedCommands(suite).filter((c) => c === "delete_reminder_config")).toHaveLength(1);
    await card(p, "Daily Deposit Entry").waitFor({ state: "detached" });
    expect(asked).toEqual(['Delete reminder "Daily Deposit Entry"?', 'Delete reminder "Daily Deposit Entry"?']);
    expect(stored("Daily Deposit Entry")).toBeUndefined();
  });
});
