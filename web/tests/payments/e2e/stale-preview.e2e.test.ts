// A Tally preview open in one window while another user changes its payment in another: the
// preview shows the voucher as stored now, or closes, and says so; nothing unreviewed is posted.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { PREVIEW_CHANGED, PREVIEW_DELETED } from "@/components/tally/tally-post-provider";
import { editsKept } from "@/components/tally/tally-voucher-preview-dialog";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { openSignedIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-payments-shots");
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();

const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Record<string, unknown>[];
const cell = (p: Page, id: unknown, column: string) => p.locator(`tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const flagBox = (p: Page, id: unknown) => p.locator(`tr[data-row-id="${id}"] [data-flag-cell="BANK_ENTRY"] [role="checkbox"]`);
const preview = (p: Page) => p.getByTestId("tally-preview-dialog");

async function openPayments(who: "Admin" | "Clerk"): Promise<Page> {
  const p = await openSignedIn(suite, who, "/bank-payments", { width: 1600 });
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

// The newest payment made a TT with nothing posted, for 7,777; window 2 (the Admin's) has its
// Tally preview open, window 1 (the Clerk's) shows the same list.
async function previewOpenBesideAnother() {
  const top = stored().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));
  await suite.server.control("records", {
    kind: "BANK_PAYMENT",
    records: [{ ...top, paymentType: "TT", favoredTo: "City Power", amount: 7777, pdcEntry: "", bankEntry: "", bankReconciled: "" }],
  });
  const w2 = await openPayments("Admin");
  const w1 = await openPayments("Clerk");
  await flagBox(w2, top.id).click();
  await preview(w2).getByText("Post bank entry to Tally").waitFor();
  await preview(w2).getByText("7,777.00").first().waitFor();
  return { top, w1, w2 };
}

// Window 1 changes the payment as a user does on its page.
const CHANGES = {
  async amount(w1: Page, id: unknown) {
    await cell(w1, id, "amount").click();
    const amount = w1.locator('tr[data-slot="inline-row"] [data-field="amount"]').first();
    await amount.fill("8888");
    await amount.press("Enter");
    await toast(w1, "Saved").waitFor();
  },
  async delete(w1: Page, id: unknown) {
    await w1.locator(`tr[data-row-id="${id}"]`).getByLabel("Select row").check();
    await w1.getByRole("button", { name: "Delete Selected" }).click();
    await w1.getByRole("button", { name: "Delete 1" }).click();
    await w1.locator(`tr[data-row-id="${id}"]`).waitFor({ state: "detached" });
  },
};

describe("a Tally preview whose payment another user changes", () => {
  it.each([
    { change: "amount" as const, outcome: "refreshed" },
    { change: "delete" as const, outcome: "closed" },
  ])("window 1's $change: window 2's preview is $outcome and says so", { retry: 0 }, async ({ change }) => {
    const { top, w1, w2 } = await previewOpenBesideAnother();

    await CHANGES[change](w1, top.id);

    if (change === "amount") {
      await preview(w2).getByText(PREVIEW_CHANGED).waitFor();
      await preview(w2).getByText("8,888.00").first().waitFor();
      expect(await preview(w2).getByText("7,777.00").count()).toBe(0);
      await saveShot(w2, SHOTS, "tally-preview-refreshed.png");
      await preview(w2).getByRole("button", { name: "Confirm & post" }).click();
      await preview(w2).waitFor({ state: "detached" });
      await toast(w2, "Posted to Tally as voucher").waitFor();
      // Posted as reviewed: the stored amount, with nothing overridden.
      const posts = suite.server.received({ command: "tally_post" });
      expect(posts).toHaveLength(1);
      expect((posts[0].params.request as Record<string, unknown>).overrides).toBeUndefined();
      expect(stored().find((r) => r.id === top.id)).toMatchObject({ amount: 8888, bankEntry: "Yes" });
      // Both windows show the payment posted.
      for (const p of [w1, w2]) await expect.poll(() => flagBox(p, top.id).getAttribute("data-state")).toBe("checked");
    } else {
      await toast(w2, PREVIEW_DELETED).waitFor();
      await preview(w2).waitFor({ state: "detached" });
      await saveShot(w2, SHOTS, "tally-preview-closed.png");
      expect(suite.server.received({ command: "tally_post" })).toHaveLength(0);
      expect(stored().some((r) => r.id === top.id)).toBe(false);
      for (const p of [w1, w2]) await expect.poll(() => p.locator(`tr[data-row-id="${top.id}"]`).count()).toBe(0);
    }
  });
});

describe("a Tally preview the user has edited, whose payment another user changes", () => {
  it("keeps the user's narration over the voucher read again, says so, and posts it", { retry: 0 }, async () => {
    const { top, w1, w2 } = await previewOpenBesideAnother();
    const narration = preview(w2).locator('[data-voucher-field="Narration"]');
    await narration.getByRole("button", { name: "Edit Narration" }).click();
    await narration.getByRole("textbox", { name: "Narration" }).fill("Power bill, March");
    await narration.getByRole("button", { name: "Save" }).click();
    await narration.getByText("Power bill, March").waitFor();

    await CHANGES.amount(w1, top.id);

    await preview(w2).getByText(PREVIEW_CHANGED).waitFor();
    await preview(w2).getByText("8,888.00").first().waitFor();
    await preview(w2).getByText(editsKept(["Narration"])).waitFor();
    expect(await narration.getByText("Power bill, March").count()).toBe(1);
    await saveShot(w2, SHOTS, "tally-preview-edits-kept.png");
    await preview(w2).getByRole("button", { name: "Confirm & post" }).click();
    await toast(w2, "Posted to Tally as voucher").waitFor();
    const posts = suite.server.received({ command: "tally_post" });
    expect(posts).toHaveLength(1);
    expect((posts[0].params.request as Record<string, unknown>).overrides).toEqual({ narration: "Power bill, March" });
  });
});
