// Views that another window has made stale, in Chromium against the test server: a feed row whose
// change was undone or overtaken elsewhere, and the dashboard while the working year changes.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";

import { STALE_UNDO } from "@/components/activity/activity-row";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openSignedIn, receivedSoFar, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-activity-shots");
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);
afterEach(() => others.closeAll());

// The test server's in-process parts these tests read and steer.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const server = () => suite.server as any;
type LogEntry = { id: number; entityId: unknown; action: string; isUndone: boolean };
const logOf = (id: unknown): LogEntry[] => server().auditLog.filter((e: LogEntry) => String(e.entityId) === String(id));
const stored = (id: unknown) => server().recordStore.list("BANK_PAYMENT", YEAR).find((r: { id: unknown }) => String(r.id) === String(id));

const feedRow = (p: Page, id: number) => p.locator(`[data-slot="activity-sheet"] [data-slot="activity-row"][data-id="${id}"]`);
const undoOf = (p: Page, id: number) => feedRow(p, id).locator('[data-slot="row-undo"]');

async function openFeed(): Promise<Page> {
  const p = await openSignedIn(suite, "Admin", "/dashboard");
  await p.locator('[data-slot="activity-button"]').click();
  await p.locator('[data-slot="activity-sheet"] [data-slot="activity-row"]').first().waitFor();
  return p;
}

async function clickUndo(p: Page, id: number) {
  await feedRow(p, id).hover();
  await undoOf(p, id).click();
}

describe("a feed row that another window has made stale", () => {
  // Window 1 undoes the payment's update, or another administrator changes the payment again;
  // window 2 has or has not heard of it yet when its row is looked at.
  it.each([
    { elsewhere: "window 1 undoes the update", heard: true },
    { elsewhere: "window 1 undoes the update", heard: false },
    { elsewhere: "another administrator changes the payment again", heard: false },
  ])("$elsewhere, window 2 having heard: $heard", { retry: 0 }, async ({ elsewhere, heard }) => {
    const admin = await others.connect("1234");
    const created = ok(await admin.call("create_bank_payment", { request: { year: YEAR, favoredTo: "City Power", description: "Power", amount: 640 } }));
    ok(await admin.call("update_bank_payment", { id: created.id, request: { amount: 700 } }));
    const update = logOf(created.id).find((e) => e.action === "UPDATE")!;

    const w1 = await openFeed();
    const w2 = await openFeed();
    await undoOf(w2, update.id).waitFor({ state: "attached" });
    // Not heard: window 2's feed reads arrive only well after the test has acted in it.
    if (!heard) await suite.server.control("delay", { command: "get_recent_activities", ms: 3000 });

    const undoesInWindow1 = elsewhere.startsWith("window 1");
    if (undoesInWindow1) {
      await clickUndo(w1, update.id);
      await toast(w1, "Action undone").waitFor();
    } else ok(await admin.call("update_bank_payment", { id: created.id, request: { amount: 900 } }));
    const undosBefore = suite.server.received({ command: "undo_action" }).length;

    if (heard) {
      // Window 2's feed shows the undo line, and its copy of the update is the undone one.
      await w2.locator(`[data-slot="activity-sheet"] [data-slot="activity-row"][data-action="UNDO"]`).first().waitFor();
      await expect.poll(() => undoOf(w2, update.id).count()).toBe(0);
    } else {
      await clickUndo(w2, update.id);
      await toast(w2, STALE_UNDO).waitFor();
      await saveShot(w2, SHOTS, `stale-feed-row-${undoesInWindow1 ? "undone" : "changed"}.png`);
      await receivedSoFar(suite.server);
      expect(suite.server.received({ command: "undo_action" })).toHaveLength(undosBefore);
      await suite.server.control("delay", { command: "get_recent_activities" });
    }

    // The server keeps the payment, with the amount the change elsewhere left.
    expect(stored(created.id)).toMatchObject({ amount: undoesInWindow1 ? 640 : 900 });
    expect(logOf(created.id).find((e) => e.action === "CREATE")!.isUndone).toBe(false);
    expect(logOf(created.id).find((e) => e.id === update.id)!.isUndone).toBe(undoesInWindow1);
    // Each window ends showing the update as it stands: undone, no Undo; still standing, Undo.
    for (const p of [w1, w2]) await expect.poll(() => undoOf(p, update.id).count(), { timeout: 15_000 }).toBe(undoesInWindow1 ? 0 : 1);
  });
});

describe("the dashboard while the working year changes", () => {
  const figure = (p: Page, slot: string) => p.locator(`[data-slot="${slot}"]`);

  it.each([
    { load: "answered late", refused: false },
    { load: "refused", refused: true },
  ])("shows no other year's figures under the new year's title when the new year's load is $load", { retry: 0 }, async ({ refused }) => {
    const p = await openSignedIn(suite, "Admin", "/dashboard");
    await figure(p, "total-payments").getByText(`Total Payments (${YEAR})`).waitFor();
    // The new year's lists are held until the test lets them go, or refused.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const read = server().commands.get("get_bank_payments").handler;
    server().script("get_bank_payments", refused ? { error: "database is locked" } : { fn: async (ctx: unknown) => (await held, read(ctx)) }, { times: 1 });

    await p.locator('[data-slot="year-select"]').click();
    await p.getByRole("option", { name: String(YEAR - 1) }).click();
    await expect.poll(() => suite.server.received({ command: "get_bank_payments" }).filter((r) => r.params.year === YEAR - 1).length).toBe(1);
    if (refused) {
      const error = p.locator('[data-slot="error-display"]');
      await error.getByText("database is locked").waitFor();
      expect(await error.getByRole("heading").textContent()).toBe("Failed to load dashboard data");
      await saveShot(p, SHOTS, "dashboard-year-refused.png");
    } else {
      // The other lists of the new year are in: the page has taken all it can before the held one.
      await receivedSoFar(suite.server);
    }
    // Neither this year's figures nor any under the new title.
    expect(await figure(p, "total-payments").count()).toBe(0);
    expect(await p.getByText(`Total Payments (${YEAR})`).count()).toBe(0);

    if (refused) await p.locator('[data-slot="error-display"]').getByRole("button", { name: "Retry" }).click();
    else release();
    await figure(p, "total-payments").getByText(`Total Payments (${YEAR - 1})`).waitFor();
    const lastYear = server().recordStore.list("BANK_PAYMENT", YEAR - 1) as Array<{ amount?: unknown }>;
    const sum = lastYear.reduce((s, r) => s + (Number(r.amount) || 0), 0);
    expect((await figure(p, "total-payments").locator('[data-slot="figure-value"]').textContent())?.replace(/\D/g, "")).toBe(sum.toFixed(2).replace(/\D/g, ""));
    expect(await p.locator('[data-slot="error-display"]').count()).toBe(0);
  });
});
