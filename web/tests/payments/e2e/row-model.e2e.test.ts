// The open row's generated interleavings against the real row in Chromium and the test server, a
// few fixed seeds: an administrator types amounts into a payment's row, presses Enter or Tab,
// opens another row, while the server answers each update only when the sequence says. Once
// every update is answered: the amount last typed is stored, or still shown in the open row it
// was not yet asked to save from; nothing stored that nobody typed; one press, at most one write.
import fc from "fast-check";
import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { openSignedIn, receivedSoFar } from "../../nav/e2e/session";
import { browserSuite, expect, type TestServer } from "../../support/browser";
import { recordRow } from "../../support/record-rows";

const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const UPDATE = "update_bank_payment";
type Rec = Record<string, unknown>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const handlerOf = (server: TestServer, command: string): ((ctx: unknown) => unknown) => (server as any).commands.get(command).handler;

const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const amountBox = (p: Page) => inlineRow(p).locator('td[data-column-id="amount"] input').first();
const amountCell = (p: Page, id: string) => recordRow(p, id).locator('td[data-column-id="amount"]');

interface Run {
  p: Page;
  server: TestServer;
  id: string;
  other: string;
  /** Updates the server holds back, oldest first. */
  gates: (() => void)[];
  typed: Set<number>;
  last: number | null;
  /** The user asked for a save since typing last. */
  pressed: boolean;
  presses: number;
}

type Move = { name: string; run(r: Run): Promise<void> };

const typeIn = (amount: number): Move => ({
  name: `type ${amount}`,
  run: async (r) => {
    if ((await inlineRow(r.p).count()) === 0 || (await amountBox(r.p).count()) === 0) await amountCell(r.p, r.id).click();
    await amountBox(r.p).click();
    await amountBox(r.p).press("ControlOrMeta+a");
    await r.p.keyboard.type(String(amount));
    r.typed.add(amount);
    r.last = amount;
    r.pressed = false;
  },
});
const press = (key: "Enter" | "Tab"): Move => ({
  name: key,
  run: async (r) => {
    if ((await inlineRow(r.p).count()) === 0) return;
    await r.p.keyboard.press(key);
    r.presses += 1;
    r.pressed = true;
  },
});
const other: Move = {
  name: "open another row",
  run: async (r) => {
    if ((await inlineRow(r.p).count()) === 0) return;
    await amountCell(r.p, r.other).click();
    r.presses += 1;
    r.pressed = true;
    // Leave the other row untouched and closed.
    await r.p.keyboard.press("Escape");
  },
};
const answer: Move = { name: "the server answers", run: async (r) => void r.gates.shift()?.() };

const MOVES: fc.Arbitrary<Move>[] = [fc.constantFrom(1260, 1270, 1280).map(typeIn), fc.constantFrom("Enter" as const, "Tab" as const).map(press), fc.constant(other), fc.constant(answer)];

// Sequences that lost what was typed, kept as rows.
const FOUND: Move[][] = [
  [typeIn(1260), press("Enter"), typeIn(1270), press("Enter"), answer, answer],
  [typeIn(1260), press("Enter"), typeIn(1270), other, answer, answer],
];

// Fixed seeds: a few sequences, the same in every run.
const SEQUENCES = [...FOUND, ...fc.sample(fc.array(fc.oneof(...MOVES), { minLength: 4, maxLength: 9 }), { seed: 13, numRuns: 3 })];

describe("the open row over generated interleavings, in the page", () => {
  it.each(SEQUENCES.map((moves) => ({ moves, name: moves.map((m) => m.name).join(", ") })))("$name", { timeout: 90_000 }, async ({ moves }) => {
    const server = suite.server;
    const [top, next] = [...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo));
    await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, amount: 1250 }] });
    const r: Run = { p: null!, server, id: String(top.id), other: String(next.id), gates: [], typed: new Set(), last: null, pressed: false, presses: 0 };
    const real = handlerOf(server, UPDATE);
    server.script(UPDATE, { fn: async (ctx: unknown) => (await new Promise<void>((go) => r.gates.push(go)), real(ctx)) }, { times: 50 });
    r.p = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 });
    await expect.poll(() => amountCell(r.p, r.id).textContent()).toContain("1,250");

    for (const move of moves) await move.run(r);
    // Every update answered, as they come, until none is held back.
    await expect
      .poll(async () => {
        while (r.gates.length > 0) r.gates.shift()!();
        await receivedSoFar(server);
        return r.gates.length;
      })
      .toBe(0);
    await r.p.waitForTimeout(300);
    while (r.gates.length > 0) r.gates.shift()!();
    await receivedSoFar(server);

    const stored = Number((server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[]).find((x) => String(x.id) === r.id)?.amount);
    const open = (await inlineRow(r.p).count()) > 0 && (await amountBox(r.p).count()) > 0;
    const shown = open ? Number(await amountBox(r.p).inputValue()) : null;
    if (r.last !== null && !(shown === r.last && !r.pressed)) expect(stored).toBe(r.last);
    expect(stored === 1250 || r.typed.has(stored)).toBe(true);
    expect(server.received({ command: UPDATE }).length).toBeLessThanOrEqual(r.presses);
  });
});
