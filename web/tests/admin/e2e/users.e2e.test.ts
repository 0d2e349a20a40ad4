import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";

import { browserSuite, expect } from "../../support/browser";
import { openAs, receivedCommands, sentSoFar, shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });
const PAYMENT_COLUMNS = TABLE_CATALOGUE["bank-payments"].columns.map((c) => c.id);
const RECEIPT_COLUMNS = TABLE_CATALOGUE["bank-receipts"].columns.map((c) => c.id);

const userRow = (p: Page, name: string) => p.locator('[data-slot="user-row"]', { hasText: name });
const tile = (p: Page, column: string) => p.locator(`[role="tabpanel"] [data-slot="column-tile"][data-column="${column}"]`);
const count = (p: Page) => p.locator('[role="tabpanel"] [data-slot="visible-count"]').textContent();
const stored = (name: string) => {
  const user = [...suite.server.users.values()].find((u) => u.name === name);
  if (!user) throw new Error(`no user ${name}`);
  return user;
};

async function usersPage(): Promise<Page> {
  const p = await openAs(suite, "Admin", "/admin/users");
  await userRow(p, "Clerk").waitFor();
  return p;
}

describe("users page", () => {
  it("creates a user with a masked four-digit PIN, refusing an incomplete form without sending it", async () => {
    const p = await usersPage();
    await p.getByRole("button", { name: "Add user" }).click();
    const pin = p.getByPlaceholder("4-Digit PIN");
    expect(await pin.getAttribute("type")).toBe("password");
    await p.getByPlaceholder("User Name").fill("Dina");
    await pin.fill("12a3");
    expect(await pin.inputValue()).toBe("123");
    await p.getByRole("button", { name: "Save", exact: true }).click();
    await toast(p, "Please fill in all fields with a 4-digit PIN").waitFor();
    expect(await sentSoFar(suite)).not.toContain("create_user");

    await pin.fill("24680");
    expect(await pin.inputValue()).toBe("2468");
    await p.getByLabel("Role").selectOption("ADMIN");
    await p.getByRole("button", { name: "Save", exact: true }).click();
    await toast(p, "User created successfully").waitFor();
    await userRow(p, "Dina").waitFor();
    expect(await userRow(p, "Dina").getAttribute("data-selected")).toBe("true");
    expect(await userRow(p, "Dina").textContent()).toContain("ADMIN • Active");
    expect(stored("Dina")).toMatchObject({ role: "ADMIN", isActive: true });
    expect(await p.getByPlaceholder("User Name").count()).toBe(0);
  });

  it("an unrestricted user shows every column; a change sends the whole list with the changed table last", async () => {
    const p = await usersPage();
    await userRow(p, "Clerk").click();
    expect(await count(p)).toBe(`${PAYMENT_COLUMNS.length} of ${PAYMENT_COLUMNS.length} columns visible`);
    expect(await p.locator('[role="tabpanel"] [data-slot="column-tile"][data-ticked="false"]').count()).toBe(0);
    await shot(p, "users-unrestricted.png");

    await tile(p, "amount").click();
    await toast(p, "Permissions updated").waitFor();
    await expect.poll(() => count(p)).toBe(`${PAYMENT_COLUMNS.length - 1} of ${PAYMENT_COLUMNS.length} columns visible`);
    expect(stored("Clerk").permissions).toEqual([
      { tableId: "bank-payments", allowedColumns: PAYMENT_COLUMNS.filter((c) => c !== "amount"), canDelete: true },
    ]);

    await p.getByRole("tab", { name: "Bank Receipts" }).click();
    expect(await p.getByRole("button", { name: "Can Delete" }).getAttribute("aria-pressed")).toBe("true");
    await p.getByRole("button", { name: "Can Delete" }).click();
    await toast(p, "Delete permission revoked").waitFor();
    const [saved] = suite.server.received({ command: "save_user_permissions" }).slice(-1);
    expect((saved.params.request as { permissions: Array<{ tableId: string }> }).permissions.map((x) => x.tableId)).toEqual(["bank-payments", "bank-receipts"]);
    expect(stored("Clerk").permissions[1]).toEqual({ tableId: "bank-receipts", allowedColumns: RECEIPT_COLUMNS, canDelete: false });
    await expect.poll(() => p.getByRole("button", { name: "Can Delete" }).getAttribute("aria-pressed")).toBe("false");

    // Back on the first tab, the ticked amount column returns to the end of the list.
    await p.getByRole("tab", { name: "Bank Payments" }).click();
    await tile(p, "amount").locator('[role="checkbox"]').click();
    await toast(p, "Permissions updated").first().waitFor();
    await expect.poll(() => stored("Clerk").permissions.at(-1)).toEqual({
      tableId: "bank-payments",
      allowedColumns: [...PAYMENT_COLUMNS.filter((c) => c !== "amount"), "amount"],
      canDelete: true,
    });
    await shot(p, "users-permissions.png");

    // On a slow link: the tile whose change is out shows it; a second tile clicked meanwhile
    // shows it waits, and is saved once the first is stored.
    const [first, second] = PAYMENT_COLUMNS.filter((c) => c !== "amount");
    const saves = suite.server.received({ command: "save_user_permissions" }).length;
    await suite.server.control("script", { command: "save_user_permissions", reply: { delayMs: 1500 }, times: 1 });
    await tile(p, first).click();
    await expect.poll(() => tile(p, first).getAttribute("data-state")).toBe("saving");
    await tile(p, second).click();
    expect(await tile(p, second).getAttribute("data-state")).toBe("saving");
    await expect.poll(() => suite.server.received({ command: "save_user_permissions" }).length, { timeout: 15_000 }).toBe(saves + 2);
    await expect.poll(() => stored("Clerk").permissions.at(-1)?.allowedColumns).toEqual(
      [...PAYMENT_COLUMNS.filter((c) => c !== "amount"), "amount"].filter((c) => c !== first && c !== second),
    );
    await expect.poll(() => tile(p, second).getAttribute("data-ticked")).toBe("false");
    expect(await tile(p, first).getAttribute("data-ticked")).toBe("false");
    expect(await p.locator('[data-slot="column-tile"][data-state="saving"]').count()).toBe(0);

    // Can Delete pressed while a tile's change is out is taken as a tile is: it shows it waits,
    // and is saved once the first is stored.
    const del = p.getByRole("button", { name: "Can Delete" });
    const sent = suite.server.received({ command: "save_user_permissions" }).length;
    await suite.server.control("script", { command: "save_user_permissions", reply: { delayMs: 1500 }, times: 1 });
    await tile(p, first).click();
    await expect.poll(() => tile(p, first).getAttribute("data-state")).toBe("saving");
    await del.click({ timeout: 2_000 });
    expect(await del.getAttribute("data-state")).toBe("saving");
    await expect.poll(() => suite.server.received({ command: "save_user_permissions" }).length, { timeout: 15_000 }).toBe(sent + 2);
    await expect.poll(() => stored("Clerk").permissions.find((x) => x.tableId === "bank-payments")?.canDelete).toBe(false);
    expect(stored("Clerk").permissions.find((x) => x.tableId === "bank-payments")?.allowedColumns).toContain(first);
    await expect.poll(() => del.getAttribute("aria-pressed")).toBe("false");
    expect(await del.getAttribute("data-state")).toBeNull();
  });

  it("a stored JSON text of columns is shown and saved back as a list; a failed save changes nothing", async () => {
    stored("Clerk").permissions = [{ tableId: "bank-payments", allowedColumns: '["slNo","party"]', canDelete: false }];
    const p = await usersPage();
    await userRow(p, "Clerk").click();
    expect(await count(p)).toBe(`2 of ${PAYMENT_COLUMNS.length} columns visible`);

    suite.server.script("save_user_permissions", { error: "Database is read-only" }, { times: 1 });
    await tile(p, "amount").click();
    await toast(p, "Database is read-only").waitFor();
    expect(await tile(p, "amount").getAttribute("data-ticked")).toBe("false");
    expect(await count(p)).toBe(`2 of ${PAYMENT_COLUMNS.length} columns visible`);

    await tile(p, "amount").click();
    await toast(p, "Permissions updated").waitFor();
    expect(stored("Clerk").permissions).toEqual([
      { tableId: "bank-payments", allowedColumns: ["slNo", "party", "amount"], canDelete: false },
    ]);
  });

  it("deletes after confirmation; the server's refusal to delete the last administrator leaves the list", async () => {
    const p = await usersPage();
    await userRow(p, "Clerk").click();
    const answers = [false, true, true];
    p.on("dialog", (d) => {
      expect(d.message()).toBe("Are you sure you want to delete this user?");
      void (answers.shift() ? d.accept() : d.dismiss());
    });
    await p.getByRole("button", { name: "Delete Clerk", exact: true }).click();
    await p.getByRole("button", { name: "Delete Clerk", exact: true }).click();
    await toast(p, "User deleted").waitFor();
    // The accepted delete came after the cancelled one on the same connection: only it was sent.
    expect(receivedCommands(suite).filter((c) => c === "delete_user")).toHaveLength(1);
    await userRow(p, "Clerk").waitFor({ state: "detached" });
    expect(await userRow(p, "Admin").getAttribute("data-selected")).toBe("true");

    await p.getByRole("button", { name: "Delete Admin", exact: true }).click();
    await toast(p, "Cannot delete the last active administrator").waitFor();
    expect(await userRow(p, "Admin").count()).toBe(1);
  });

  it("a failed list load shows the error card, and Retry loads it", async () => {
    suite.server.script("get_users", { error: "Users table is locked" }, { times: 1 });
    const p = await openAs(suite, "Admin", "/admin/users");
    await p.getByText("Failed to load users").waitFor();
    await p.getByRole("button", { name: "Retry" }).click();
    await userRow(p, "Clerk").waitFor();
  });
});
