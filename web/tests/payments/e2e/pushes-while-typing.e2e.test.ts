// Another user's push of a payment while this user types in its open row, in Chromium against one
// seeded test server: the focused box keeps what is typed in it, whatever kind of box it is and
// even when the text equals the stored value (the user selected 1462 and typed 1462), the user is
// told, and the next key goes on from their text. And a push is taken into the list even when the
// listed copy is stamped ahead of every clock.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { expect, sharedServerSuite, startServer } from "../../support/browser";
import { openSignedIn, toast } from "../../nav/e2e/session";

const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);

// One browser and one server for every row; each row works on a payment of its own.
const suite = sharedServerSuite(async () => {
  const server = await startServer({ seed: true });
  // The seed's waiting notices would toast over the top bar at each sign-in.
  for (const n of server.pendingNotifications) for (const id of server.users.keys()) n.readBy.add(id);
  return server;
});
afterAll(() => others.closeAll());
const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);

type Rec = Record<string, unknown>;
const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[];
const storedOf = (id: unknown) => stored().find((r) => String(r.id) === String(id))!;
// The newest payments, one per row, all on the page's first page.
const newest = (n: number) => stored().sort((a, b) => Number(b.slNo) - Number(a.slNo))[n];

const cell = (p: Page, id: unknown, column: string) => p.locator(`tbody tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`td[data-column-id="${field}"] input`).first();

async function openPayments(): Promise<Page> {
  const p = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 });
  await p.locator("tbody tr[data-row-id]").first().waitFor();
  return p;
}

// Resolves once a push of the payment with `field` at `value` has reached the window.
async function pushSeen(p: Page, id: unknown, field: string, value: unknown) {
  await p.evaluate(
    ([id, field, value]) => {
      (window as unknown as { seen?: Promise<void> }).seen = new Promise<void>((seen) => {
        window.addEventListener("DATA_CHANGED", (e) => {
          const data = (e as CustomEvent).detail?.data;
          if (data && String(data.id) === String(id) && data[field as string] === value) seen();
        });
      });
    },
    [id, field, value] as const,
  );
  return () => p.evaluate(() => (window as unknown as { seen: Promise<void> }).seen);
}

// Each kind of box of the payment row: the stored text, what the user types over it (selected
// whole first), the other user's value, the key typed after the push, and what is then saved.
const KINDS = [
  { kind: "text", field: "ref", stored: "1462", typed: "1462", theirs: "777", next: "0", saved: "14620" },
  { kind: "amount", field: "amount", stored: 1462, typed: "1462", theirs: 777, next: "0", saved: 14620 },
  { kind: "ledger picker", field: "favoredTo", stored: "City Power", typed: "City Power", theirs: "Dubai Electricity", next: "s", saved: "City Powers" },
  { kind: "suggestion box", field: "description", stored: "Rent 1462", typed: "Rent 1462", theirs: "Rent 777", next: "0", saved: "Rent 14620" },
  // A date box holds a half-typed date until its last digit.
  { kind: "date, half typed", field: "realizedDate", stored: null, typed: "1503", theirs: `${YEAR}-03-12T00:00:00.000Z`, next: YY, saved: `${YEAR}-03-15` },
] as const;

describe.concurrent("a push of the payment while its open row is typed in", () => {
  it.each(KINDS.map((k, i) => ({ ...k, at: i + 1 })))(
    "$kind: the box keeps $typed, the user is told, and their next key makes it $saved",
    { retry: 0 },
    async ({ field, stored: start, typed, theirs, next, saved, at }) => {
      const admin = await others.connect("1234");
      const id = newest(at).id;
      ok(await admin.call("update_bank_payment", { id, request: { [field]: start } }));
      const p = await openPayments();

      await cell(p, id, field).click();
      await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe(field);
      await box(p, field).press("ControlOrMeta+a");
      await p.keyboard.type(typed);
      const shown = await box(p, field).inputValue();

      const heard = await pushSeen(p, id, field, theirs);
      ok(await admin.call("update_bank_payment", { id, request: { [field]: theirs } }));
      await heard();

      await toast(p, "Another user changed this record").waitFor();
      expect(await box(p, field).inputValue()).toBe(shown);
      await p.keyboard.type(next);
      await inlineRow(p).getByRole("button", { name: "Save (Enter)" }).click();
      await toast(p, "Saved").waitFor();
      const now = storedOf(id)[field];
      expect(typeof now === "string" && field === "realizedDate" ? now.slice(0, 10) : now).toBe(saved);
    },
  );

  it("a payment stamped ahead of every clock still takes another user's change", { retry: 0 }, async () => {
    const admin = await others.connect("1234");
    const rec = newest(KINDS.length + 1);
    const tomorrow = new Date(Date.now() + 86_400_000).toISOString();
    await suite.server.control("records", { kind: "BANK_PAYMENT", records: [{ ...rec, amount: 500, updatedAt: tomorrow }] });
    const p = await openPayments();
    await expect.poll(() => cell(p, rec.id, "amount").textContent()).toContain("500");

    ok(await admin.call("update_bank_payment", { id: rec.id, request: { amount: 4321 } }));
    await expect.poll(() => cell(p, rec.id, "amount").textContent()).toContain("4,321");
  });
});
