// A payment's open row whose save got no answer, and the user's later save of the same amount, as
// an administrator and as a clerk with a clerk's rights: the earlier save let go of after a drop
// and landing after the later one; sent again at the user's word and answered late after it; and
// a save held behind the unknown one until it settles; and the row closed while its save, stored,
// is not answered yet; and, on a slow server that stores and pushes a save just before answering
// it, the record opened again in another row while that save is out. Each row ends with the amount the server
// stores, the updates it received, what the list shows, and what the page said: never that the
// user's own save was another user's.
import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { HELD_SAVE, KEPT, NOT_SAVED, NOT_SAVED_YET, SEND_ANYWAY } from "@/components/record-row/use-record-row";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";

import { authsSoFar, connectedAgain, noteToasts, openSignedIn, receivedSoFar, toast, toastsSoFar } from "../../nav/e2e/session";
import { browserSuite, expect, PAST_WRITE_WAIT_MS, runClockUntil, type TestServer } from "../../support/browser";
import { holdReconnect, reconnectPage } from "../../support/create-timings";
import { recordRow } from "../../support/record-rows";

// Each row has a seeded server of its own, so every row may run beside the others.
const suite = browserSuite({ server: { seed: true } });
const YEAR = new Date().getFullYear();
const UPDATE = "update_bank_payment";

type Rec = Record<string, unknown>;
type Ctx = { conn: { ws: { terminate(): void } } };
type Handler = (ctx: unknown) => unknown;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const handlerOf = (server: TestServer, command: string): Handler => (server as any).commands.get(command).handler;
const storedOf = (server: TestServer, id: string) => (server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[]).find((r) => String(r.id) === id);
const storedAmount = (server: TestServer, id: string) => storedOf(server, id)?.amount;
const aed = (amount: number) => amount.toLocaleString("en-US", { minimumFractionDigits: 2 });
const updates = (server: TestServer) => server.received({ command: UPDATE }).length;

const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const amountBox = (p: Page) => inlineRow(p).locator('td[data-column-id="amount"] input').first();
const amountCell = (p: Page, id: string) => recordRow(p, id).locator('td[data-column-id="amount"]');

const NO_ANSWER_YET = "The server has not answered yet";
const ANOTHER = "Another user changed this record";
const STORED_MOVED_NOTE = "What you typed is kept: saving it replaces their value.";
const EARLIER_LANDED = "An earlier save reached the server after your later one";
const SAVE_LATER_AGAIN = "Save the later one again";
const OTHER_WINDOW = "Your other window changed this record";
// What the page never says while a change was held behind the save: it does not show what it stored.
const SHOWS_IT_NOW = "the page shows it now";

// A clerk's rights on the payments: the columns a clerk keeps, no deletes.
const CLERK_COLUMNS = ["slNo", "pvNo", "paymentType", "pvDate", "chequeNo", "chequeDate", "bank", "ref", "favoredTo", "party", "description", "amount", "documents"];

/** Opens the payment's row on its amount and types `amount` over what the box holds. */
// 1260 saved with Enter, its answer held back, and 1270 typed over it while it is out: answers the
// release of the held answer.
async function correctedWhileOut(p: Page, server: TestServer, id: string): Promise<() => void> {
  const answer = answerLate(server);
  await typeAmount(p, id, "1260");
  await p.keyboard.press("Enter");
  await server.waitForCommand(UPDATE);
  await amountBox(p).click();
  await amountBox(p).press("ControlOrMeta+a");
  await p.keyboard.type("1270");
  return answer;
}

async function typeAmount(p: Page, id: string, amount: string) {
  if ((await inlineRow(p).count()) === 0) await amountCell(p, id).click();
  await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe("amount");
  await amountBox(p).press("ControlOrMeta+a");
  await p.keyboard.type(amount);
}

/** The next update of the payment is answered only when the test says, well past the page's wait. */
function answerLate(server: TestServer): () => void {
  let answer!: () => void;
  const gate = new Promise<void>((r) => (answer = r));
  const real = handlerOf(server, UPDATE);
  server.script(UPDATE, { fn: async (ctx: Ctx) => (await gate, real(ctx)) }, { times: 1 });
  return answer;
}

/** The next update drops the page's connection and is stored only when the test says. */
function storeAfterDrop(server: TestServer): () => void {
  let store!: () => void;
  const gate = new Promise<void>((r) => (store = r));
  const real = handlerOf(server, UPDATE);
  server.script(UPDATE, { fn: async (ctx: Ctx) => (ctx.conn.ws.terminate(), await gate, real(ctx)) }, { times: 1 });
  return store;
}

/** The page has drawn what it heard so far: its tasks queued behind it have run (the clock stands still). */
async function drawn(p: Page) {
  for (let i = 0; i < 5; i++) {
    await p.evaluate(
      () =>
        new Promise((done) => {
          const c = new MessageChannel();
          c.port1.onmessage = done;
          c.port2.postMessage(0);
        }),
    );
  }
}

/** Runs the page's clock past its wait for an answer, until it says it has none yet. */
async function pastTheWait(p: Page) {
  await runClockUntil(p, 60_000, () => toast(p, NO_ANSWER_YET).isVisible());
  await toast(p, NO_ANSWER_YET).first().waitFor();
}

/** What the page's "Done after all" says, taken as it shows (it goes after a few seconds). */
const doneSays = (p: Page) =>
  toast(p, "Done after all")
    .first()
    .waitFor({ timeout: 60_000 })
    .then(() => toast(p, "Done after all").first().textContent());

interface Run {
  p: Page;
  server: TestServer;
  id: string;
  who: "Admin" | "Clerk";
}

interface Case {
  name: string;
  /** Another user changes the record in the row: their change is told as theirs. */
  another?: true;
  /** Drives the page; answers the amount the server ends with and the updates it received. */
  drive(run: Run): Promise<{ amount: number; updates: number }>;
}

/** The earlier save is told landing after the later one; Save the later one again stores the later. */
async function laterSavedAgain({ p, server, id }: Run, earlier: number, later: number) {
  const told = toast(p, EARLIER_LANDED);
  await told.waitFor();
  // Said whole: each value in its place (the narration, built from the amount, moves with it).
  const narration = (amount: number) => String(storedOf(server, id)?.narration).replace(aed(earlier), aed(amount));
  expect(await told.locator("[data-title]").textContent()).toBe("An earlier save reached the server after your later one");
  expect(await told.locator("[data-description]").textContent()).toBe(
    `The server now holds Amount ${aed(earlier)}, Narration ${narration(earlier)}, not your later Amount ${aed(later)}, Narration ${narration(later)}.`,
  );
  await expect.poll(() => storedAmount(server, id)).toBe(earlier);
  // The list shows what the server holds.
  await expect.poll(() => amountCell(p, id).textContent()).toContain(earlier.toLocaleString("en-US"));
  await told.getByRole("button", { name: SAVE_LATER_AGAIN }).click();
  const again = toast(p, "Saved again");
  await again.waitFor();
  expect(await again.locator("[data-description]").textContent()).toBe(`The server holds Amount ${aed(later)}, Narration ${narration(later)}.`);
  await expect.poll(() => amountCell(p, id).textContent()).toContain(later.toLocaleString("en-US"));
}

// The row closed while its save is out: stored by the server, its answer not come yet (the page's
// clock stands still, so its wait for the answer has not run out). The list's copy is older than
// what the server holds: the row closes on what is stored.
// Escape asks nothing: the only change is the one the save sends.
const CLOSES: { by: string; close(p: Page): Promise<void> }[] = [
  { by: "Escape", close: (p) => p.keyboard.press("Escape") },
  { by: "the row's Cancel (Esc)", close: (p) => inlineRow(p).getByRole("button", { name: "Cancel (Esc)" }).click() },
];

/** Another user (the clerk for an administrator, and the other way round) stores `amount`. */
async function anotherStores(server: TestServer, who: Run["who"], id: string, amount: number) {
  const others = clientPool(() => `ws://127.0.0.1:${server.port}/ws`);
  try {
    const other = await others.connect(who === "Admin" ? "5678" : "1234");
    ok(await other.call(UPDATE, { id: Number(id), request: { amount } }));
  } finally {
    others.closeAll();
  }
}

// A second save asked for while the first is out (in flight, or past the page's wait for its
// answer), then the row closed by opening another: the held save goes once the first is answered,
// unless another user changed the amount meanwhile; then the note names the record, the field and
// the other user, and the save goes only when the user sends it anyway.
const CLOSED_HELD = (["in flight", "unanswered"] as const).flatMap((first) =>
  [false, true].map(
    (changed): Case => ({
      name: `a save asked for while the first is ${first}, the row then left for another${changed ? ", another user's change meanwhile: not sent over it; told, and sent anyway at the user's word" : ": sent once the first is answered"}`,
      ...(changed ? { another: true as const } : {}),
      drive: async ({ p, server, id, who }) => {
        const answer = answerLate(server);
        const other = String(([...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo))[1] as Rec).id);
        const slNo = String(storedOf(server, id)?.slNo);
        await typeAmount(p, id, "1280");
        await p.keyboard.press("Enter");
        await server.waitForCommand(UPDATE);
        if (first === "unanswered") await pastTheWait(p);
        await amountBox(p).click();
        await amountBox(p).press("ControlOrMeta+a");
        await p.keyboard.type("1275");
        await p.keyboard.press("Enter");
        if (first === "unanswered") await toast(p, HELD_SAVE).waitFor();
        await amountCell(p, other).click();
        await expect.poll(() => inlineRow(p).getAttribute("data-row-id")).toBe(other);
        if (changed) {
          await anotherStores(server, who, id, 1300);
          await expect.poll(() => amountCell(p, id).textContent()).toContain("1,300");
        }
        await receivedSoFar(server);
        // The first save, and the other user's.
        expect(updates(server)).toBe(changed ? 2 : 1);
        answer();
        if (!changed) {
          await expect.poll(() => storedAmount(server, id)).toBe(1275);
          return { amount: 1275, updates: 2 };
        }
        const kept = toast(p, KEPT);
        await kept.waitFor();
        expect(await kept.locator("[data-title]").textContent()).toBe(`${KEPT}: another user changed AMOUNT meanwhile`);
        expect(await kept.locator("[data-description]").textContent()).toMatch(new RegExp(`^SL ${slNo} .*: what you typed in AMOUNT is not saved\\.`));
        await drawn(p);
        await receivedSoFar(server);
        expect(updates(server)).toBe(2);
        expect(storedAmount(server, id)).toBe(1280);
        await kept.getByRole("button", { name: SEND_ANYWAY }).click();
        await expect.poll(() => storedAmount(server, id)).toBe(1275);
        return { amount: 1275, updates: 3 };
      },
    }),
  ),
);

const CASES: Case[] = [
  ...CLOSED_HELD,
  {
    name: "no answer on a live connection, the update pushed at once: saved a moment after its push, never told unanswered, and another user's later change stays",
    another: true,
    drive: async ({ p, server, id, who }) => {
      await noteToasts(p);
      server.script(UPDATE, { swallow: true }, { times: 1 });
      await typeAmount(p, id, "1400");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await toast(p, "Saved").first().waitFor({ timeout: 10_000 });
      await inlineRow(p).waitFor({ state: "detached" });
      await anotherStores(server, who, id, 1450);
      await expect.poll(() => amountCell(p, id).textContent()).toContain("1,450");
      // The page's wait for the answer runs out: nothing more is said of it, nor offered.
      await p.clock.runFor(PAST_WRITE_WAIT_MS);
      await p.clock.runFor(5 * 60_000);
      await drawn(p);
      const said = await toastsSoFar(p);
      for (const never of [NO_ANSWER_YET, "Not in the list yet", "Allow sending again", SAVE_LATER_AGAIN]) expect(said.filter((t) => t.includes(never))).toEqual([]);
      return { amount: 1450, updates: 2 };
    },
  },
  {
    name: "lost in a drop and let go of as not in the list yet, a later save, then the earlier lands: said, and the later one saved again",
    drive: async (run) => {
      const { p, server, id } = run;
      const store = storeAfterDrop(server);
      const auths = authsSoFar(server);
      await typeAmount(p, id, "1400");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await toast(p, NO_ANSWER_YET).waitFor();
      await connectedAgain(p, server, auths);
      await runClockUntil(p, 30_500, () => toast(p, "Not in the list yet").isVisible());
      // Named: the record, and the field the user changed.
      expect(await toast(p, "Not in the list yet").locator("[data-description]").textContent()).toMatch(new RegExp(`^SL ${String(storedOf(server, id)?.slNo)} .*1,400\\.00.*: AMOUNT(, NARRATION)?\\. `));
      await typeAmount(p, id, "1350");
      await p.keyboard.press("Enter");
      await toast(p, "Saved").first().waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      expect(storedAmount(server, id)).toBe(1350);
      store();
      await laterSavedAgain(run, 1400, 1350);
      return { amount: 1350, updates: 3 };
    },
  },
  {
    name: "sent again at the user's word, a later save, then the earlier answered late: said, and the later one saved again",
    drive: async (run) => {
      const { p, server, id } = run;
      const answer = answerLate(server);
      await typeAmount(p, id, "1400");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await pastTheWait(p);
      // The row is left and opened again: its save is the same write, not sent while the first is out.
      await amountBox(p).press("Escape");
      await p.getByRole("button", { name: "Discard" }).click();
      await inlineRow(p).waitFor({ state: "detached" });
      await typeAmount(p, id, "1350");
      await p.keyboard.press("Enter");
      const again = toast(p, "Allow sending again");
      await again.waitFor();
      expect(updates(server)).toBe(1);
      await again.getByRole("button", { name: "Allow sending again" }).click();
      if ((await inlineRow(p).count()) > 0 && updates(server) < 2) await inlineRow(p).getByRole("button", { name: "Save (Enter)" }).click();
      await expect.poll(() => storedAmount(server, id)).toBe(1350);
      await inlineRow(p).waitFor({ state: "detached" });
      answer();
      await laterSavedAgain(run, 1400, 1350);
      return { amount: 1350, updates: 3 };
    },
  },
  {
    name: "lost in a drop, a later save held behind it, the earlier stored meanwhile: the held one goes out once the push shows it settled",
    drive: async ({ p, server, id, who }) => {
      const store = storeAfterDrop(server);
      const auths = authsSoFar(server);
      await typeAmount(p, id, "1280");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await toast(p, NO_ANSWER_YET).waitFor();
      await connectedAgain(p, server, auths);
      await typeAmount(p, id, "1275");
      await p.keyboard.press("Enter");
      await receivedSoFar(server);
      expect(updates(server)).toBe(1);
      const done = doneSays(p);
      // The earlier is stored, and its push heard, while the later one waits: the push shows it
      // stored, which settles it, and the held one goes out then, not after the page's own wait.
      store();
      await expect.poll(() => storedAmount(server, id)).toBe(1275);
      await receivedSoFar(server);
      await drawn(p);
      expect(await toast(p, ANOTHER).count()).toBe(0);
      // The narration follows the amount, but a clerk is not shown it, so it is not named to them.
      if (who === "Clerk") for (const told of await toast(p, "Your earlier save is stored").allTextContents()) expect(told).not.toMatch(/narration/i);
      await inlineRow(p).waitFor({ state: "detached" });
      expect(await done).not.toContain(SHOWS_IT_NOW);
      return { amount: 1275, updates: 2 };
    },
  },
  {
    name: "a later save held behind the unknown one goes out once it settles, over it, and the page says nothing it does not show",
    drive: async ({ p, server, id }) => {
      const answer = answerLate(server);
      await typeAmount(p, id, "1280");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await pastTheWait(p);
      // The row is still open on the amount: the next save waits behind the unknown one, and
      // the user is told it waits.
      await typeAmount(p, id, "1275");
      await p.keyboard.press("Enter");
      await toast(p, HELD_SAVE).waitFor();
      await receivedSoFar(server);
      expect(updates(server)).toBe(1);
      // The note stays while the save waits, past the page's own wait for an answer.
      await p.clock.runFor(31_000);
      expect(await toast(p, HELD_SAVE).isVisible()).toBe(true);
      const done = doneSays(p);
      answer();
      expect(await done).not.toContain(SHOWS_IT_NOW);
      await expect.poll(() => storedAmount(server, id)).toBe(1275);
      await toast(p, HELD_SAVE).waitFor({ state: "detached" });
      await inlineRow(p).waitFor({ state: "detached" });
      await expect.poll(() => amountCell(p, id).textContent()).toContain("1,275");
      return { amount: 1275, updates: 2 };
    },
  },
  {
    name: "a correction typed while the save is out, and Enter again: the first answer settles only what it sent, and the correction goes next",
    drive: async ({ p, server, id }) => {
      const answer = await correctedWhileOut(p, server, id);
      await p.keyboard.press("Enter");
      await receivedSoFar(server);
      // One press, one write: the correction waits for the first answer.
      expect(updates(server)).toBe(1);
      answer();
      await expect.poll(() => storedAmount(server, id)).toBe(1270);
      await inlineRow(p).waitFor({ state: "detached" });
      return { amount: 1270, updates: 2 };
    },
  },
  {
    name: "a correction typed while the save is out, without Enter: the row stays open with it, and the next Enter saves it",
    drive: async ({ p, server, id }) => {
      const answer = await correctedWhileOut(p, server, id);
      answer();
      await expect.poll(() => storedAmount(server, id)).toBe(1260);
      await drawn(p);
      // Not told saved for what it did not send, and still showing the correction.
      await expect.poll(() => amountBox(p).inputValue()).toBe("1270");
      await p.keyboard.press("Enter");
      await expect.poll(() => storedAmount(server, id)).toBe(1270);
      await inlineRow(p).waitFor({ state: "detached" });
      return { amount: 1270, updates: 2 };
    },
  },
  {
    name: "an edit of the record while its save is in flight, the row then left for another: held, and sent once the first is answered",
    drive: async ({ p, server, id }) => {
      const answer = answerLate(server);
      const other = String(([...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo))[1] as Rec).id);
      await typeAmount(p, id, "1260");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      // Another row, then back to the same record's REF.
      await amountCell(p, other).click();
      await recordRow(p, id).locator('td[data-column-id="ref"]').click();
      await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe("ref");
      await p.keyboard.press("ControlOrMeta+a");
      await p.keyboard.type("RENT-7");
      await p.keyboard.press("Enter");
      await toast(p, HELD_SAVE).waitFor();
      // The row is left while its save is held: the write path keeps it.
      await amountCell(p, other).click();
      await receivedSoFar(server);
      expect(updates(server)).toBe(1);
      answer();
      await expect.poll(() => storedOf(server, id)?.ref).toBe("RENT-7");
      expect(storedAmount(server, id)).toBe(1260);
      return { amount: 1260, updates: 2 };
    },
  },
  {
    name: "on a slow link, the record's DESCRIPTION typed in a row opened again while its amount's save is out: the stored amount is the user's own",
    drive: async ({ p, server, id }) => {
      const other = String(([...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo))[1] as Rec).id);
      await server.control("delay", { command: UPDATE, ms: 2500 });
      try {
        await typeAmount(p, id, "1260");
        await p.keyboard.press("Enter");
        await server.waitForCommand(UPDATE);
        await amountCell(p, other).click();
        await recordRow(p, id).locator('td[data-column-id="description"]').click();
        await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe("description");
        await p.keyboard.press("ControlOrMeta+a");
        await p.keyboard.type("Rent for March");
        await p.keyboard.press("Enter");
        await expect.poll(() => storedOf(server, id)?.description, { timeout: 20_000 }).toBe("Rent for March");
        await inlineRow(p).waitFor({ state: "detached" });
      } finally {
        await server.control("delay", { command: UPDATE });
      }
      expect(storedAmount(server, id)).toBe(1260);
      return { amount: 1260, updates: 2 };
    },
  },
  {
    name: "a save held behind an unanswered one, another user's change meanwhile: not sent over it unasked; told, Enter sends it",
    another: true,
    drive: async ({ p, server, id, who }) => {
      const answer = answerLate(server);
      await typeAmount(p, id, "1280");
      await p.keyboard.press("Enter");
      await server.waitForCommand(UPDATE);
      await pastTheWait(p);
      await typeAmount(p, id, "1275");
      await p.keyboard.press("Enter");
      await toast(p, HELD_SAVE).waitFor();
      await anotherStores(server, who, id, 1300);
      await toast(p, ANOTHER).first().waitFor();
      answer();
      await toast(p, KEPT).waitFor();
      await receivedSoFar(server);
      expect(updates(server)).toBe(2);
      expect(storedAmount(server, id)).toBe(1280);
      await expect.poll(() => amountBox(p).inputValue()).toBe("1275");
      await amountBox(p).press("Enter");
      await expect.poll(() => storedAmount(server, id)).toBe(1275);
      await inlineRow(p).waitFor({ state: "detached" });
      return { amount: 1275, updates: 3 };
    },
  },
  {
    name: "Enter while the connection is down: the page says the payment is not saved yet, and sends it once when the connection is back",
    drive: async ({ p, server, id }) => {
      await typeAmount(p, id, "1290");
      await holdReconnect(server);
      await server.control("drop", {});
      await drawn(p);
      await p.keyboard.press("Enter");
      const told = toast(p, NOT_SAVED_YET);
      await told.waitFor();
      expect(await told.textContent()).toContain("is not saved yet: the connection is down");
      expect(updates(server)).toBe(0);
      await reconnectPage(p, server, { clock: true });
      await expect.poll(() => storedAmount(server, id)).toBe(1290);
      await inlineRow(p).waitFor({ state: "detached" });
      await told.waitFor({ state: "detached" });
      return { amount: 1290, updates: 1 };
    },
  },
  {
    name: "Enter while the connection is down, another user changing the amount meanwhile: once the connection is back, not sent over it unasked though the list reads late; told, and Enter sends it",
    another: true,
    drive: async ({ p, server, id }) => {
      await typeAmount(p, id, "1290");
      await holdReconnect(server);
      await server.control("drop", {});
      await drawn(p);
      await p.keyboard.press("Enter");
      await toast(p, NOT_SAVED_YET).waitFor();
      // Stored by another user meanwhile: its push is lost with the connection.
      await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...storedOf(server, id), amount: 1300 }] });
      // The list's read on reconnecting answers late: the row does not go by it. The row's own
      // read of the record answers late too: meanwhile the save waits for it, Enter or not.
      await server.control("delay", { command: "get_bank_payments", ms: 3000 });
      await server.control("delay", { command: "get_reco_entry", ms: 1500 });
      try {
        await reconnectPage(p, server, { clock: true });
        const reading = toast(p, NOT_SAVED_YET).locator("[data-description]");
        await expect.poll(() => reading.textContent()).toContain("the page is reading what the server holds");
        await amountBox(p).press("Enter");
        await drawn(p);
        expect(await reading.textContent()).toMatch(/ is not saved yet: the connection is back, and the page is reading what the server holds of it first\. It is sent once that read is done\.$/);
        expect(updates(server)).toBe(0);
        await toast(p, KEPT).waitFor();
      } finally {
        await server.control("delay", { command: "get_bank_payments" });
        await server.control("delay", { command: "get_reco_entry" });
      }
      // Told as kept for the user to send, never as being sent.
      expect(await toast(p, ANOTHER).first().locator("[data-description]").textContent()).toBe(STORED_MOVED_NOTE);
      await toast(p, NOT_SAVED_YET).waitFor({ state: "detached" });
      await receivedSoFar(server);
      expect(updates(server)).toBe(0);
      expect(storedAmount(server, id)).toBe(1300);
      expect(await amountBox(p).inputValue()).toBe("1290");
      await amountBox(p).press("Enter");
      await expect.poll(() => storedAmount(server, id)).toBe(1290);
      await inlineRow(p).waitFor({ state: "detached" });
      return { amount: 1290, updates: 1 };
    },
  },
  ...CLOSES.map(({ by, close }) => ({
    name: `closed by ${by} while its save, stored, is not answered yet: the list shows what the server holds`,
    drive: async ({ p, server, id }: Run) => {
      await noteToasts(p);
      server.script(UPDATE, { swallow: true }, { times: 1 });
      await typeAmount(p, id, "1400");
      // Leaving the amount for the next box saves it.
      await p.keyboard.press("Tab");
      await expect.poll(() => storedAmount(server, id)).toBe(1400);
      await close(p);
      await inlineRow(p).waitFor({ state: "detached" });
      await expect.poll(() => amountCell(p, id).textContent()).toContain("1,400");
      expect(await toast(p, NO_ANSWER_YET).count()).toBe(0);
      expect(await p.getByRole("dialog", { name: "Unsaved Changes" }).count()).toBe(0);
      return { amount: 1400, updates: 1 };
    },
  })),
  {
    name: "closed by Escape while its save begun by Tab is out, the save then refused: the page says the payment is not saved, naming it, and why",
    drive: async ({ p, server, id }) => {
      const slNo = String(storedOf(server, id)?.slNo);
      server.script(UPDATE, { error: "Amount is over the payment limit", delayMs: 1500 }, { times: 1 });
      await typeAmount(p, id, "1400");
      await p.keyboard.press("Tab");
      await server.waitForCommand(UPDATE);
      await p.keyboard.press("Escape");
      await inlineRow(p).waitFor({ state: "detached" });
      const told = toast(p, NOT_SAVED);
      await told.waitFor();
      expect(await told.textContent()).toMatch(new RegExp(`SL ${slNo} .*1,400\\.00.* was not saved\\. Amount is over the payment limit\\.`));
      return { amount: 1250, updates: 1 };
    },
  },
  {
    name: "a correction typed while the save begun by Tab is out, then Escape: asked about the correction alone; the question takes keys only while it is open",
    drive: async ({ p, server, id }) => {
      const answer = answerLate(server);
      await typeAmount(p, id, "1400");
      await p.keyboard.press("Tab");
      await server.waitForCommand(UPDATE);
      await amountBox(p).click();
      await amountBox(p).press("ControlOrMeta+a");
      await p.keyboard.type("1410");
      await p.keyboard.press("Escape");
      const question = p.getByRole("dialog", { name: "Unsaved Changes" });
      await question.waitFor();
      // Keys typed while it is open are its own: the box keeps the correction.
      await p.keyboard.type("5");
      expect(await amountBox(p).inputValue()).toBe("1410");
      // Escape answers it with Stay; the keys after it are the row's again.
      await p.keyboard.press("Escape");
      await question.waitFor({ state: "detached" });
      await expect.poll(() => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"))).toBe("amount");
      await p.keyboard.press("ControlOrMeta+a");
      await p.keyboard.type("1420");
      expect(await amountBox(p).inputValue()).toBe("1420");
      await p.keyboard.press("Enter");
      await receivedSoFar(server);
      expect(updates(server)).toBe(1);
      answer();
      await expect.poll(() => storedAmount(server, id)).toBe(1420);
      await inlineRow(p).waitFor({ state: "detached" });
      return { amount: 1420, updates: 2 };
    },
  },
];

const ROWS = (["Admin", "Clerk"] as const).flatMap((who) => CASES.map((c) => ({ ...c, who, name: `${who === "Admin" ? "an administrator" : "a clerk"}: ${c.name}` })));

describe.concurrent("a payment's save without an answer, and the user's later save of it", () => {
  it.each(ROWS)("$name", { timeout: 120_000 }, async ({ who, drive, another }) => {
    const server = suite.server;
    const clerk = [...server.users.values()].find((u) => u.name === "Clerk")!;
    (clerk as { permissions?: unknown }).permissions = [{ tableId: "bank-payments", allowedColumns: CLERK_COLUMNS, canDelete: false }];
    // The newest payment, on the list's first page, at a known amount.
    const [top] = [...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo));
    await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, amount: 1250 }] });
    const id = String(top.id);
    const p = await openSignedIn(suite, who, "/bank-payments", { clock: true, width: 1600 });
    await expect.poll(() => amountCell(p, id).textContent()).toContain("1,250");

    const want = await drive({ p, server, id, who });

    expect(storedAmount(server, id)).toBe(want.amount);
    await receivedSoFar(server);
    expect(updates(server)).toBe(want.updates);
    await expect.poll(() => amountCell(p, id).textContent()).toContain(want.amount.toLocaleString("en-US"));
    // The user's own saves are never told as another user's.
    if (!another) expect(await toast(p, ANOTHER).count()).toBe(0);
  });
});

// One user in two windows is one user: the other window's save is named as theirs, and a save of
// this window that lands after the other window's later one is told in both windows, the value
// the server holds in its place, with the offer to save the later one again.
describe("one user in two windows of a payment", () => {
  it("the first window's save lands after the other's later one: told in both, never another user's, and the later one saved again", { timeout: 120_000 }, async () => {
    const server = suite.server;
    const [top] = [...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo));
    await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, amount: 1250 }] });
    const id = String(top.id);
    const a = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 });
    await expect.poll(() => amountCell(a, id).textContent()).toContain("1,250");
    const b = await a.context().newPage();
    await b.goto(a.url());
    await expect.poll(() => amountCell(b, id).textContent()).toContain("1,250");

    const answer = answerLate(server);
    await typeAmount(a, id, "1400");
    await a.keyboard.press("Enter");
    await server.waitForCommand(UPDATE);
    await typeAmount(b, id, "1350");
    await b.keyboard.press("Enter");
    await expect.poll(() => storedAmount(server, id)).toBe(1350);
    await expect.poll(() => amountCell(b, id).textContent()).toContain("1,350");
    // The first window's row, still open on its save, names the other window's value as the user's own.
    const theirs = toast(a, OTHER_WINDOW);
    await theirs.waitFor();
    expect(await theirs.locator("[data-title]").textContent()).toBe(`${OTHER_WINDOW}: AMOUNT is now ${aed(1350)}; NARRATION is now ${String(storedOf(server, id)?.narration)}`);
    // The row's own save is out with what it shows: nothing is left for the user to press.
    expect(await theirs.locator("[data-description]").textContent()).toBe("What you typed in this window is being sent, over that value.");
    answer();
    await expect.poll(() => storedAmount(server, id)).toBe(1400);

    const narration = (amount: number) => String(storedOf(server, id)?.narration).replace(aed(1400), aed(amount));
    const now = `The server now holds Amount ${aed(1400)}, Narration ${narration(1400)}, not your later Amount ${aed(1350)}, Narration ${narration(1350)}.`;
    const said = async (p: Page) => {
      const told = toast(p, EARLIER_LANDED);
      await told.waitFor();
      return [await told.locator("[data-title]").textContent(), await told.locator("[data-description]").textContent()];
    };
    expect(await said(a)).toEqual([EARLIER_LANDED, `This window's save reached the server after your other window's later one. ${now}`]);
    expect(await said(b)).toEqual([EARLIER_LANDED, `Your other window's save reached the server after this window's later one. ${now}`]);
    // Both show what the server holds; neither calls the other window another user.
    await expect.poll(() => amountCell(a, id).textContent()).toContain("1,400");
    await expect.poll(() => amountCell(b, id).textContent()).toContain("1,400");
    expect((await toast(a, ANOTHER).count()) + (await toast(b, ANOTHER).count())).toBe(0);

    await toast(b, EARLIER_LANDED).getByRole("button", { name: SAVE_LATER_AGAIN }).click();
    await toast(b, "Saved again").waitFor();
    await expect.poll(() => storedAmount(server, id)).toBe(1350);
    await expect.poll(() => amountCell(a, id).textContent()).toContain("1,350");
    await expect.poll(() => amountCell(b, id).textContent()).toContain("1,350");
    expect((await toast(a, ANOTHER).count()) + (await toast(b, ANOTHER).count())).toBe(0);
  });

  it("the other window's note of its save comes after the server's push of it: still named as the user's own", { timeout: 60_000 }, async () => {
    const server = suite.server;
    const [top] = [...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo));
    await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, amount: 1250 }] });
    const id = String(top.id);
    const a = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 });
    await expect.poll(() => amountCell(a, id).textContent()).toContain("1,250");
    const b = await a.context().newPage();
    await b.goto(a.url());
    await expect.poll(() => amountCell(b, id).textContent()).toContain("1,250");
    // The second window's notes of its writes reach the shared storage after the server's push.
    await b.evaluate(() => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (this: Storage, key: string, value: string) {
        if (key === "velk:window-writes") setTimeout(() => set.call(this, key, value), 200);
        else set.call(this, key, value);
      };
    });

    // Typed in the first window and not saved: saving it is the user's to do.
    await noteToasts(a);
    await typeAmount(a, id, "1400");
    await typeAmount(b, id, "1350");
    await b.keyboard.press("Enter");
    await expect.poll(() => storedAmount(server, id)).toBe(1350);
    const theirs = toast(a, OTHER_WINDOW);
    await theirs.waitFor({ timeout: 5_000 });
    expect(await theirs.locator("[data-title]").textContent()).toBe(`${OTHER_WINDOW}: AMOUNT is now ${aed(1350)}; NARRATION is now ${String(storedOf(server, id)?.narration)}`);
    expect(await theirs.locator("[data-description]").textContent()).toBe("What you typed is kept: saving it replaces that value.");
    // Not even for a moment another user's.
    expect((await toastsSoFar(a)).filter((t) => t.includes(ANOTHER))).toEqual([]);
    expect(await amountBox(a).inputValue()).toBe("1400");
    expect(updates(server)).toBe(1);
  });
});
