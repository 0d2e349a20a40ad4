// The dashboard, the activity feed, the global undo keys and the inbox in Chromium against the
// seeded test server, as a signed-in user meets them.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { authsSoFar, openWindow, receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-activity-shots");
const suite = browserSuite({ server: { seed: true } });
// The test server's in-process parts these tests read and steer.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const server = () => suite.server as any;
const received = (command: string) => server().received({ command });
const pool = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);
afterAll(() => pool.closeAll());
const control = (name: string, body: unknown) => server().controls.get(name)(body);
const YEAR = new Date().getFullYear();
// The compliance tables draw a few hundred rows of document chips; a loaded machine takes its time.
const SLOW = 120_000;

// Money as the dashboard writes it, e.g. "AED 1,234.50": AED, a no-break space, commas between
// thousands and two decimals.
function aed(amount: number): string {
  const [whole, cents] = Math.abs(amount).toFixed(2).split(".");
  return `${amount < 0 ? "-" : ""}AED\u00a0${whole.replace(/\B(?=(\d{3})+(?!\d))/g, ",")}.${cents}`;
}

const sum = (list: Array<{ amount?: unknown }>) => list.reduce((s, r) => s + (Number(r.amount) || 0), 0);
const figure = (p: Page, slot: string) => p.locator(`[data-slot="${slot}"] [data-slot="figure-value"]`).textContent();

async function signedIn(path = "/dashboard", who: "Admin" | "Clerk" = "Admin") {
  const p = await openWindow(suite);
  await signIn(p, suite.site.url, who, path);
  return p;
}

async function openActivity(p: Page) {
  await p.locator('[data-slot="activity-button"]').click();
  await p.locator('[data-slot="activity-sheet"] [data-slot="activity-row"], [data-slot="activity-sheet"] [data-slot="batch-group"]').first().waitFor();
}

describe("dashboard", () => {
  it("shows the year's figures and follows pushed creates of this year only", { retry: 0, timeout: SLOW }, async () => {
    const store = server().recordStore;
    const payments = store.list("BANK_PAYMENT", YEAR);
    const receipts = store.list("BANK_RECEIPT", YEAR);
    const settled = new Set(["REALIZED", "OK", "COMPLETED", "CANCELLED"]);
    const pending = [...payments, ...receipts].filter((r: { status?: string }) => !settled.has(r.status ?? "")).length;

    const p = await signedIn();
    await expect.poll(() => figure(p, "total-payments")).toBe(aed(sum(payments)));
    expect(await figure(p, "total-receipts")).toBe(aed(sum(receipts)));
    expect(await figure(p, "pending-count")).toBe(String(pending));
    await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });
    await saveShot(p, SHOTS, "dashboard.png");

    // Another window's create of a payment dated last year does not count; a receipt of this year does.
    server().push("DATA_CHANGED", { type: "BankPayment", action: "create", data: { id: 900001, amount: 1_000_000, pvDate: `${YEAR - 1}-12-30`, status: "PENDING" }, client_id: "other" });
    server().push("DATA_CHANGED", { type: "BankReceipt", action: "create", data: { id: 900002, amount: 1234.5, year: YEAR, status: "PENDING" }, client_id: "other" });
    await expect.poll(() => figure(p, "total-receipts")).toBe(aed(sum(receipts) + 1234.5));
    expect(await figure(p, "total-payments")).toBe(aed(sum(payments)));
    expect(await figure(p, "pending-count")).toBe(String(pending + 1));

    await p.getByRole("tab", { name: "Documents Compliance" }).click();
    await p.getByRole("tab", { name: `Bank Receipts (${receipts.length + 1})` }).click();
    const table = p.locator('[data-slot="compliance-table"][data-kind="BANK_RECEIPT"]');
    await table.getByLabel("Search table").fill("no such party zzz");
    await table.getByText('No records match "no such party zzz".').waitFor();
    await table.getByLabel("Search table").fill("");
    await p.getByRole("tab", { name: `Bank Payments (${payments.length})` }).click();
    await p.locator('[data-slot="doc-chip"]').first().waitFor();
    await saveShot(p, SHOTS, "dashboard-compliance.png");

    // A pushed upload adds a chip to its cell once.
    const target = payments.find((r: { documents: unknown[] }) => r.documents.length === 0);
    const cell = p.locator(`[data-slot="compliance-row"][data-id="${target.id}"] [data-slot="doc-cell"][data-type="INVOICE"]`);
    for (let i = 0; i < 2; i++) {
      server().push("DATA_CHANGED", { type: "BankPayment", action: "attachment_uploaded", record_id: target.id, file_path: "inv-77.pdf", sub_type: "INVOICE" });
    }
    await cell.locator('[data-slot="doc-chip"]').waitFor();
    expect(await cell.locator('[data-slot="doc-chip"]').count()).toBe(1);
  });
});

describe("dashboard loads", () => {
  it("a refused first load shows the refusal with Retry, and the retry shows the figures", async () => {
    server().script("get_bank_receipts", { error: "database is locked" }, { times: 1 });
    const p = await signedIn();
    const error = p.locator('[data-slot="error-display"]');
    await error.getByText("database is locked").waitFor();
    expect(await error.getByRole("heading").textContent()).toBe("Failed to load dashboard data");
    await error.getByRole("button", { name: "Retry" }).click();
    const receipts = server().recordStore.list("BANK_RECEIPT", YEAR);
    await expect.poll(() => figure(p, "total-receipts")).toBe(aed(sum(receipts)));
    expect(await error.count()).toBe(0);
  });
});

describe("activity feed and undo", () => {
  it("undoes and redoes a batch from its group; a malformed entry is left out", async () => {
    // The seed's batch has a clerk's later correction, so it is no longer the latest change of its
    // records: this batch is the Admin's own, of payments nobody changed since.
    const admin = [...server().users.values()].find((u: { name: string }) => u.name === "Admin");
    const ids = server().recordStore.list("BANK_PAYMENT", YEAR).slice(0, 3).map((r: { id: unknown }) => r.id);
    await server().commands.get("delete_bank_payments_batch").handler({ server: suite.server, conn: { id: 0, user: admin }, id: "b-1", command: "delete_bank_payments_batch", params: { ids, client_id: "other-window" } });
    server().auditLog.push({ id: 999_999, year: YEAR, entityType: null, action: 7, createdAt: "soon" });
    const p = await signedIn();
    await openActivity(p);
    const group = p.locator('[data-slot="batch-group"]').first();
    expect(await group.locator('[data-slot="batch-text"]').textContent()).toBe("Admindeleted3 Payments");
    expect(await p.locator('[data-slot="activity-row"][data-id="999999"]').count()).toBe(0);
    await saveShot(p, SHOTS, "activity-sheet.png");
    const stored = () => server().recordStore.list("BANK_PAYMENT", YEAR).filter((r: { id: unknown }) => ids.includes(r.id)).length;

    await group.getByRole("button", { name: "Undo All" }).click();
    await toast(p, "Batch undone (3 reverted)").waitFor();
    expect(stored()).toBe(3);
    // The feed reloads: the group's entries are undone now, so it offers Redo All.
    await p.locator('[data-slot="batch-group"]').getByRole("button", { name: "Redo All" }).first().click();
    await toast(p, "Batch redone (3 restored)").waitFor();
    expect(stored()).toBe(0);
  });

  // A change logged as the given user's, newest of the log.
  const logChange = (who: string, fields: Record<string, unknown>) => {
    const user = [...server().users.values()].find((u: { name: string }) => u.name === who);
    const payment = server().recordStore.list("BANK_PAYMENT", YEAR)[0];
    const id = 990_000 + server().auditLog.length;
    server().auditLog.push({ id, year: YEAR, entityType: "BANK_PAYMENT", entityId: payment.id, action: "UPDATE", diff: null, batchId: null, createdAt: new Date().toISOString(), snapshot: payment, changedBy: who, userId: user.id, isUndone: false, ...fields });
    return id;
  };

  it("offers a user undo only of their own changes", async () => {
    const own = logChange("Clerk", { diff: { description: { old: "Rent", new: "Office rent" } } });
    const p = await signedIn("/dashboard", "Clerk");
    await openActivity(p);
    const row = (id: number) => p.locator(`[data-slot="activity-row"][data-id="${id}"]`);
    await row(own).locator('[data-slot="row-undo"]').waitFor({ state: "attached" });
    const rows = p.locator('[data-slot="activity-row"]');
    const undoOnOthers = await rows.evaluateAll((list) =>
      list.filter((r) => !r.textContent?.startsWith("Clerk") && r.querySelector('[data-slot="row-undo"]')).length,
    );
    expect(undoOnOthers).toBe(0);
    expect(await rows.count()).toBeGreaterThan(1);
    const group = p.locator('[data-slot="batch-group"]').first();
    await group.waitFor();
    expect(await group.getByRole("button", { name: /(Undo|Redo) All/ }).count()).toBe(0);
  });

  it("shows a change of documents as tiles that open the viewer", async () => {
    const payment = server().recordStore.list("BANK_PAYMENT", YEAR).find((r: { documents: unknown[] }) => r.documents.length > 0);
    const doc = payment.documents[0] as { path: string; type: string };
    const id = logChange("Admin", { action: "DOCUMENT_ADD", entityId: payment.id, diff: { documents: { old: [], new: [doc] } } });
    const p = await signedIn();
    await openActivity(p);
    const row = p.locator(`[data-slot="activity-row"][data-id="${id}"]`);
    await row.click();
    const tile = row.locator('[data-testid="document-preview-tile"] [role="button"]');
    await tile.waitFor();
    await saveShot(p, SHOTS, "activity-documents.png");
    await tile.click();
    const viewer = p.getByTestId("document-viewer");
    await viewer.waitFor();
    expect(await viewer.getByRole("heading").textContent()).toBe(doc.path);
    await viewer.getByRole("button", { name: "Close" }).click();
    await viewer.waitFor({ state: "detached" });
    // Looking at a document does not fold the entry.
    expect(await row.locator('[data-slot="entry-details"]').count()).toBe(1);
  });

  it("Ctrl+Z undoes the user's last action one at a time, also inside a text field", { retry: 0 }, async () => {
    const p = await signedIn();
    await expect.poll(() => p.locator('[data-slot="total-payments"]').count()).toBe(1);
    // The user's own fresh batch: the seed's batch has a clerk's correction on it, which Ctrl+Z
    // leaves alone.
    const admin = await pool.connect("1234");
    const ids: unknown[] = [];
    for (let i = 0; i < 3; i++) ids.push(ok(await admin.call("create_bank_payment", { request: { year: YEAR, favoredTo: "Ctrl Z", amount: 10 + i, paymentType: "TT" } })).id);
    ok(await admin.call("delete_bank_payments_batch", { ids }));
    server().receivedLog = [];
    // The first undo is answered only when the test lets it, so all three presses land while it
    // is in flight.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const undo = server().commands.get("undo_last_action").handler;
    server().script("undo_last_action", { fn: async (ctx: unknown) => (await held, undo(ctx)) }, { times: 1 });
    await p.evaluate(() => {
      const input = document.createElement("input");
      input.id = "probe";
      input.value = "typed";
      document.querySelector('[data-slot="main-area"]')!.prepend(input);
    });
    await p.locator("#probe").focus();
    for (let i = 0; i < 3; i++) await p.keyboard.press("Control+z");
    // The first press's check reads the batch's three logs before it may send; the later presses
    // find it out and send nothing, not even a read. The first undo is still unanswered.
    await expect.poll(() => received("get_audit_logs").length).toBeGreaterThanOrEqual(3);
    await expect.poll(() => received("undo_last_action").length).toBe(1);
    await receivedSoFar(suite.server);
    expect(received("undo_last_action")).toHaveLength(1);
    release();
    await toast(p, "Undid batch delete of 3 entries").waitFor();
    await receivedSoFar(suite.server);
    expect(received("undo_last_action")).toHaveLength(1);
    expect(received("undo_last_action")[0].params.userId).toBe(1);
    expect(await p.locator("#probe").inputValue()).toBe("typed");

    // Redo by Ctrl+Shift+Z, then Ctrl+Y finds nothing more to redo.
    await p.keyboard.press("Control+Shift+Z");
    await toast(p, "Redid batch delete of 3 entries").waitFor();
    await p.keyboard.press("Control+y");
    await toast(p, "Nothing to redo").waitFor();
  });
});

describe("action inbox and notifications", () => {
  it("after a reconnection the inbox is read once", async () => {
    const p = await signedIn();
    await p.locator('[data-slot="inbox-badge"]').waitFor();
    const reads = () => received("get_action_items").length;
    await expect.poll(reads).toBeGreaterThan(0);
    const auths = authsSoFar(suite.server);
    const before = reads();
    suite.server.drop({ terminate: true });
    await expect.poll(() => authsSoFar(suite.server)).toBeGreaterThan(auths);
    await expect.poll(reads).toBeGreaterThan(before);
    // The catch-up of missed notices and the inbox's own read after a reconnection come together.
    await p.waitForTimeout(2_000);
    expect(reads() - before).toBe(1);
  });

  it("Open goes to the record's page and hands it the record to focus; unknown tables open nothing", async () => {
    control("action-item", { kind: "NOTIFICATION", title: "Odd table", body: "from elsewhere", table: "//evil.example" });
    const p = await signedIn();
    await p.evaluate(() => window.addEventListener("VELK_FOCUS_RECORD", (e) => ((window as unknown as { __focus: unknown }).__focus = (e as CustomEvent).detail)));
    await p.locator('[data-slot="inbox-button"]').click();
    const sheet = p.locator('[data-slot="inbox-sheet"]');
    await sheet.locator('[data-slot="inbox-item"]').first().waitFor();
    await saveShot(p, SHOTS, "inbox-sheet.png");
    expect(await sheet.locator('[data-slot="inbox-item"]', { hasText: "Odd table" }).getByRole("button", { name: "Open" }).count()).toBe(0);

    const item = server().actionItems.find((i: { table: string }) => i.table === "BankPayment");
    const box = sheet.locator(`[data-slot="inbox-item"][data-id="${item.id}"]`);
    await box.getByRole("button", { name: "Open" }).click();
    await p.waitForURL((u) => u.pathname === "/bank-payments");
    expect(await p.evaluate(() => (window as unknown as { __focus: unknown }).__focus)).toEqual({ recordId: String(JSON.parse(item.payload).recordId) });
    await sheet.waitFor({ state: "detached" });
  });

  it("Done removes an item at once; the badge counts what is left", async () => {
    const p = await signedIn();
    const badge = p.locator('[data-slot="inbox-badge"]');
    const count = server().actionItems.length;
    await expect.poll(() => badge.textContent()).toBe(String(count));
    await p.locator('[data-slot="inbox-button"]').click();
    const first = p.locator('[data-slot="inbox-item"]').first();
    await first.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => badge.textContent()).toBe(String(count - 1));
    await expect.poll(() => received("clear_action_items").length).toBe(1);
  });

  it("a storm of a thousand pushes shows one toast per key and the page stays responsive", { retry: 0 }, async () => {
    const p = await signedIn();
    await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });
    // Every toast that appears is noted, whether or not it is still shown at the end.
    await p.evaluate(() => {
      const seen: string[] = ((window as unknown as { __toasts: string[] }).__toasts = []);
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.addedNodes)
            if (n instanceof HTMLElement)
              for (const t of [n, ...n.querySelectorAll("[data-sonner-toast]")]) if (t.matches("[data-sonner-toast]")) seen.push(t.textContent ?? "");
      }).observe(document.body, { childList: true, subtree: true });
    });
    for (let i = 0; i < 1000; i++) server().push("NOTIFICATION", { title: "Storm", body: `Storm ${i % 2}`, dedupKey: `storm-${i % 2}` });
    // One more push behind the storm: once it shows, every push before it was handled.
    server().push("NOTIFICATION", { title: "Calm", body: "After the pushes", dedupKey: "calm" });
    await toast(p, "After the pushes").waitFor();
    const seen = await p.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);
    expect(seen.filter((t) => t.includes("Storm")).sort()).toEqual(["Storm 0Storm", "Storm 1Storm"]);
    // The page still answers the pointer.
    await p.locator('[data-slot="inbox-button"]').click();
    await p.locator('[data-slot="inbox-sheet"]').waitFor();
  });
});
