// An open row and another user's change of the same record: the save sends only what this user
// changed, and the row shows what the other user stored in the fields this user left alone.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { browserSuite, newDouble } from "../../support/browser";
import { receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);
afterEach(() => others.closeAll());

async function openPayments(): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600 });
  await signIn(p, suite.site.url, "Admin", "/bank-payments");
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Record<string, unknown>[];
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`[data-field="${field}"]`).first();
const cell = (p: Page, id: unknown, column: string) => p.locator(`tr[data-row-id="${id}"] td[data-column-id="${column}"]`);

describe("a payment row open while another user changes the payment", () => {
  it.each([
    { when: "before this user edits DESCRIPTION", changeFirst: true },
    { when: "after this user typed in DESCRIPTION, before the save", changeFirst: false },
  ])("keeps the other user's amount and status when the change comes $when", { retry: 0 }, async ({ changeFirst }) => {
    const p = await openPayments();
    const top = stored().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));
    const amount = Number(top.amount) + 20;
    const status = top.status === "CANCELLED" ? "COMPLETED" : "CANCELLED";
    const clerk = await others.connect("5678");

    await cell(p, top.id, "description").click();
    const description = box(p, "description").locator("input");
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Description...");
    const otherUserSaves = async () => {
      // The page has the other user's change once its push has reached the window.
      await p.evaluate((id) => {
        window.addEventListener("DATA_CHANGED", (e) => {
          const data = (e as CustomEvent).detail?.data;
          if (data && String(data.id) === String(id)) (window as unknown as { pushed?: boolean }).pushed = true;
        });
      }, top.id);
      ok(await clerk.call("update_bank_payment", { id: top.id, request: { amount, status } }));
      await p.waitForFunction(() => (window as unknown as { pushed?: boolean }).pushed === true);
      // The row takes the stored values into the fields this user has not touched.
      await expect.poll(() => box(p, "amount").inputValue()).toBe(String(amount));
    };
    if (changeFirst) await otherUserSaves();
    await description.fill("Checked against the ledger");
    if (!changeFirst) await otherUserSaves();
    await description.press("Enter");
    await toast(p, "Saved").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    await receivedSoFar(suite.server);

    // The other user's update, then this row's: its description alone (and the narration it builds).
    const updates = suite.server.received({ command: "update_bank_payment" });
    expect(updates).toHaveLength(2);
    expect(Object.keys(updates[1].params.request as object).filter((k) => k !== "narration")).toEqual(["description"]);
    expect(stored().find((r) => r.id === top.id)).toMatchObject({ amount, status, description: "Checked against the ledger" });
    await expect.poll(() => cell(p, top.id, "status").textContent()).toBe(status);
  });

  it("sends the amount this user types back over another user's, pushed into the box before the first key", { retry: 0 }, async () => {
    const p = await openPayments();
    const top = stored().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));
    const mine = String(top.amount);
    const clerk = await others.connect("5678");
    await cell(p, top.id, "amount").click();
    await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe("amount");
    ok(await clerk.call("update_bank_payment", { id: top.id, request: { amount: Number(top.amount) + 7 } }));
    await toast(p, "Another user changed this record").first().waitFor();
    // The box the user is in keeps what it showed; they type that value again, as they meant it.
    await box(p, "amount").press("ControlOrMeta+a");
    await p.keyboard.type(mine);
    await p.keyboard.press("Enter");
    await inlineRow(p).waitFor({ state: "detached" });
    await expect.poll(() => Number(stored().find((r) => r.id === top.id)?.amount)).toBe(Number(mine));
  });
});
