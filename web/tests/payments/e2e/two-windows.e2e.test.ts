// Two users, each in a window of their own on the payments page, on the same payment: what one
// types is never overwritten by the other's push, and a save's answer never puts back values
// older than a push already shown. Each case ends with the stored payment and what each window shows.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble } from "../../support/browser";
import { signIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);

async function openPayments(who: "Admin" | "Clerk"): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600 });
  await signIn(p, suite.site.url, who, "/bank-payments");
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

type Rec = Record<string, unknown>;
const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[];
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`input[data-field="${field}"]`).first();
const cell = (p: Page, id: unknown, column: string) => p.locator(`tbody tr[data-row-id="${id}"] td[data-column-id="${column}"]`);

// The payment both open: the newest, on the first page of each window.
const newest = () => stored().reduce((a, b) => (Number(b.slNo) > Number(a.slNo) ? b : a));

// Resolves once a push of the payment with `field` at `value` has reached the window.
async function pushSeen(p: Page, id: unknown, field: string, value: unknown) {
  await p.evaluate(
    ([id, field, value]) =>
      new Promise<void>((resolve) => {
        (window as unknown as { seen?: Promise<void> }).seen = new Promise<void>((seen) => {
          window.addEventListener("DATA_CHANGED", (e) => {
            const data = (e as CustomEvent).detail?.data;
            if (data && String(data.id) === String(id) && data[field as string] === value) seen();
          });
        });
        resolve();
      }),
    [id, field, value] as const,
  );
  return () => p.evaluate(() => (window as unknown as { seen: Promise<void> }).seen);
}

describe("two users on one payment", () => {
  it("a half-typed REALIZED DATE keeps its typing when the other user saves that field; the user is told, and their Enter saves what they typed", { retry: 0 }, async () => {
    const [a, b] = [await openPayments("Admin"), await openPayments("Clerk")];
    const top = newest();

    await cell(a, top.id, "realizedDate").click();
    await expect.poll(() => a.evaluate(() => document.activeElement?.getAttribute("data-field"))).toBe("realizedDate");
    await a.keyboard.type("1503");
    await expect.poll(() => box(a, "realizedDate").inputValue()).toBe("15/03/");

    const heard = await pushSeen(a, top.id, "realizedDate", `${YEAR}-03-12T00:00:00.000Z`);
    await cell(b, top.id, "realizedDate").click();
    await box(b, "realizedDate").fill(`1203${YY}`);
    await box(b, "realizedDate").press("Enter");
    await toast(b, "Saved").waitFor();
    await heard();

    // Told, with the value now stored; the typing and the focus stay where they were.
    const told = toast(a, "Another user changed this record");
    await told.waitFor();
    expect(await told.textContent()).toContain(`REALIZED DATE is now 12/03/${YY}`);
    expect(await box(a, "realizedDate").inputValue()).toBe("15/03/");
    await a.keyboard.type(YY);
    await box(a, "realizedDate").press("Enter");
    await toast(a, "Saved").waitFor();
    await inlineRow(a).waitFor({ state: "detached" });

    expect(String(stored().find((r) => r.id === top.id)!.realizedDate).slice(0, 10)).toBe(`${YEAR}-03-15`);
    for (const p of [a, b]) await expect.poll(() => cell(p, top.id, "realizedDate").textContent()).toBe(`15/03/${YY}`);
  });

  it("a save's answer that comes after the other user's push of the payment leaves the pushed values in the list", { retry: 0 }, async () => {
    const [a, b] = [await openPayments("Admin"), await openPayments("Clerk")];
    const top = newest();
    const amount = Number(top.amount) + 20;
    const before = await cell(a, top.id, "amount").textContent();
    // This window's update is stored and pushed at once; its answer waits until the test lets it go.
    let answer!: () => void;
    const answered = new Promise<void>((r) => (answer = r));
    const realUpdate = suite.server.commands.get("update_bank_payment")!.handler as (ctx: unknown) => unknown;
    suite.server.script("update_bank_payment", { fn: async (ctx: unknown) => { const rec = realUpdate(ctx); await answered; return rec; } }, { times: 1 });

    await cell(a, top.id, "ref").click();
    await box(a, "ref").fill("Order A-1");
    await box(a, "ref").press("Enter");
    await suite.server.waitForCommand("update_bank_payment");

    const heard = await pushSeen(a, top.id, "amount", amount);
    await cell(b, top.id, "amount").click();
    await box(b, "amount").fill(String(amount));
    await box(b, "amount").press("Enter");
    await toast(b, "Saved").waitFor();
    await heard();
    answer();
    await toast(a, "Saved").waitFor();
    await inlineRow(a).waitFor({ state: "detached" });

    expect(stored().find((r) => r.id === top.id)).toMatchObject({ ref: "Order A-1", amount });
    await expect.poll(() => cell(b, top.id, "amount").textContent()).not.toBe(before);
    const shownAmount = await cell(b, top.id, "amount").textContent();
    await expect.poll(() => cell(a, top.id, "amount").textContent()).toBe(shownAmount);
    await expect.poll(() => cell(b, top.id, "ref").textContent()).toBe("Order A-1");
    expect(await cell(a, top.id, "ref").textContent()).toBe("Order A-1");
  });

  it("a working year changed in another window of the same desk takes the new row away, and the user is told what was not saved", { retry: 0 }, async () => {
    const a = await openPayments("Admin");
    await a.getByRole("button", { name: "Add Record" }).click();
    await inlineRow(a).waitFor();
    await expect.poll(() => suite.server.received({ command: "get_next_slno" }).length).toBeGreaterThan(0);
    await inlineRow(a).locator('[data-field="pvNo"]').first().fill("4417");
    // Another window of the desk shares its storage, and the working year in it.
    const other = await a.context().newPage();
    await other.goto(`${suite.site.url}/404.html`);
    await other.evaluate((year) => localStorage.setItem("selected-year", String(year)), YEAR - 1);
    await inlineRow(a).waitFor({ state: "detached" });
    const told = toast(a, "Not saved");
    await told.waitFor();
    expect(await told.textContent()).toContain(`PV 4417`);
    expect(await told.textContent()).toContain(`The working year changed to ${YEAR - 1}`);
  });
});
