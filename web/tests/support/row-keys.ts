// The open row's keys table, generated from a record page's list of fields: each kind of box
// (text, number, date, picker, suggestion) ended with Enter, Escape, Tab or a click outside the
// row, from each state of its box (untouched, typed, typed back to the stored value, another
// user's push after the focus and before the first key, a push mid-typing), ending with what the
// server stored and what the list shows. Then a date retyped whole and pushed over once it moved
// on, and a save whose answer did not come, discarded.
//
// One window per page, every row on a record of its own, put in through the test server before
// the window opens: no row waits for another's reset. The full cross product is 100 rows a page;
// the table runs the rows in which every kind meets every state once, the ending turning with
// both, plus what it takes for every state to meet every ending.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { clientPool, ok } from "../../../tests/server/ws-client.mjs";
import { openSignedIn, toast } from "../nav/e2e/session";
import { expect, noticesRead, PAST_WRITE_WAIT_MS, runClockUntil, sharedServerSuite, startServer, type BrowserSuite } from "./browser";

export const YEAR = new Date().getFullYear();
export const YY = String(YEAR).slice(2);
const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

type Rec = Record<string, unknown>;
export type BoxKind = "text" | "number" | "date" | "picker" | "suggestion";

/**
 * A box of the row: the stored value, the keys the user types into the focused box (a box that
 * selects its text on focus is typed over; a picker or suggestion box goes on from its text),
 * what the box then holds, the other user's value, and `same`, the stored text typed again.
 */
export interface KeysField {
  kind: BoxKind;
  field: string;
  start: unknown;
  keys: [string, string];
  result: unknown;
  theirs: unknown;
  same: string;
  /** A date typed whole moves the focus on, and that leaving saves it. */
  movesOn?: boolean;
  /** Escape first sets a non-zero amount to 0; only a second Escape asks. */
  escapeZeroes?: boolean;
}

export interface KeysPage {
  /** "BANK_PAYMENT" */
  kind: string;
  route: string;
  /** "update_bank_payment" */
  update: string;
  fields: KeysField[];
  /** The number box a save without an answer is typed into, with its stored and typed amounts. */
  lost: { field: string; start: number; typed: string; result: number };
  /** Fields each row's record takes besides its box's own (its unique numbers, say), by the row's number. */
  own(n: number): Rec;
}

export const STATES = ["untouched", "typed", "typed equal to stored", "push before the first key", "push mid-typing"] as const;
export const ENDINGS = ["Enter", "Escape", "Tab", "click outside"] as const;
type State = (typeof STATES)[number];
type Ending = (typeof ENDINGS)[number];
export type KeysRow = KeysField & { state: State; ending: Ending };

const day = (v: unknown) => String(v ?? "").slice(0, 10);
const dmy = (v: unknown) => day(v).replace(/^(\d{2})(\d{2})-(\d{2})-(\d{2})$/, "$4/$3/$2");
const listedText = (k: BoxKind, v: unknown) => (k === "number" ? AED.format(Number(v)) : k === "date" ? dmy(v) : String(v));
const same = (k: BoxKind, a: unknown, b: unknown) => (k === "date" ? day(a) === day(b) : a === b);

/** What the server holds at the end, and whether Escape asks first (then Discard is chosen). */
export function outcome(k: KeysField, state: State, ending: Ending): { stored: unknown; asks: boolean; mayAsk?: boolean } {
  const changed = state === "typed" || state.startsWith("push");
  const pushed = state.startsWith("push");
  // The date's own save is stored; until its answer is in, Escape may still ask, and Discard
  // then keeps what is stored.
  if (ending === "Escape" && changed && k.movesOn) return { stored: k.result, asks: false, mayAsk: true };
  // An amount set to 0 by the first Escape is a change: the second asks.
  if (ending === "Escape") return { stored: pushed ? k.theirs : k.start, asks: changed || k.escapeZeroes === true };
  return { stored: changed ? k.result : k.start, asks: false };
}

/** Every kind with every state once, the ending turning with both; then each state that has not met an ending meets it. */
export function keysRows(fields: readonly KeysField[]): KeysRow[] {
  const rows: KeysRow[] = fields.flatMap((k, i) => STATES.map((state, j) => ({ ...k, state, ending: ENDINGS[(i + j) % ENDINGS.length] })));
  let next = 0;
  for (const state of STATES) {
    for (const ending of ENDINGS) {
      if (rows.some((r) => r.state === state && r.ending === ending)) continue;
      rows.push({ ...fields[next++ % fields.length], state, ending });
    }
  }
  // A suggestion box's list offers what earlier rows stored: the stored text typed again runs
  // before any row stores its typed text, so that Enter has no entry to take.
  const first = (r: KeysRow) => (r.state === "typed equal to stored" ? 0 : 1);
  return rows.sort((a, b) => first(a) - first(b));
}

const cell = (p: Page, id: unknown, column: string) => p.locator(`tbody tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const question = (p: Page) => p.getByRole("dialog", { name: "Unsaved Changes" });
const OTHERS_CHANGE = "Another user changed this record";

/** The page's keys table: one window, a record of its own for each row. */
export function rowKeysTable(name: string, page: KeysPage): BrowserSuite {
  const suite = sharedServerSuite(async () => noticesRead(await startServer({ seed: true })));
  const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);
  afterAll(() => others.closeAll());

  const ROWS = keysRows(page.fields);
  const stored = () => suite.server.recordStore.list(page.kind, YEAR) as Rec[];
  const storedOf = (id: unknown) => stored().find((r) => String(r.id) === String(id))!;

  // Each row's record: the newest of the books, with the box's stored value and numbers of its own.
  const putRecords = async (values: readonly Rec[]) => {
    const all = stored();
    const base = all.sort((a, b) => Number(b.slNo) - Number(a.slNo))[0];
    const top = Number(base.slNo);
    const numeric = typeof base.id === "number";
    const records = values.map((v, n) => ({
      ...structuredClone(base),
      id: numeric ? 900_000 + n : `00000000-0000-4000-8000-${String(900_000 + n).padStart(12, "0")}`,
      slNo: numeric ? top + 1 + n : String(top + 1 + n),
      // A narration of its own: no box typed in fills one.
      narration: `Keys row ${n}`,
      ...page.own(n),
      ...v,
    }));
    await suite.server.control("records", { kind: page.kind, records });
    return records.map((r) => r.id);
  };

  describe(`the ${name} row's keys, by kind of box, ending and state`, () => {
    let p: Page;
    let admin: Awaited<ReturnType<typeof others.connect>>;
    const set = async (id: unknown, field: string, value: unknown) => ok(await admin.call(page.update, { id, request: { [field]: value } }));
    // A button of the row holds the focus (the documents cell's), not one of its boxes.
    const onRowButton = () =>
      p.evaluate(() => {
        const a = document.activeElement;
        return a instanceof HTMLButtonElement && a.closest('tr[data-slot="inline-row"]') !== null && !a.matches("[role='checkbox'], [role='combobox']");
      });
    const isField = (field: string) => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id") ?? null).then((f) => f === field);
    const listed = (kind: BoxKind, id: unknown, field: string, v: unknown) => cell(p, id, field).textContent().then((t) => (t ?? "").includes(listedText(kind, v)));

    // The row tells of the push once it has taken it: a toast not there before (older ones come
    // and go meanwhile, so they are marked rather than counted).
    const toldOfPush = async (send: () => Promise<unknown>) => {
      await p.evaluate(() => document.querySelectorAll("[data-sonner-toast]").forEach((t) => t.setAttribute("data-seen", "")));
      await send();
      await p.locator("[data-sonner-toast]:not([data-seen])", { hasText: OTHERS_CHANGE }).first().waitFor();
    };

    const open = async () => {
      // The page's clock runs past the delayed save of a box that saves late.
      p = await openSignedIn(suite, "Admin", page.route, { width: 1900, clock: true });
      // Tall enough for every row's record on the table's first page.
      await p.setViewportSize({ width: 1900, height: 2600 });
      await p.locator("tbody tr[data-row-id]").first().waitFor();
    };

    // The question after Escape, where it comes: Discard.
    const discard = async (asks: boolean, mayAsk = false) => {
      if (asks || (mayAsk && (await question(p).waitFor({ timeout: 3000 }).then(() => true, () => false)))) {
        await question(p).waitFor({ timeout: 3000 });
        await question(p).getByRole("button", { name: "Discard" }).click();
      }
    };
    const escape = async (row: KeysField) => {
      await p.keyboard.press("Escape");
      if (row.escapeZeroes) {
        await expect.poll(() => inlineRow(p).locator(`input[data-field="${row.field}"]`).inputValue()).toBe("0");
        await p.keyboard.press("Escape");
      }
    };

    const runRow = async (row: KeysRow, id: unknown) => {
      const { field, keys, theirs, state, ending } = row;
      await cell(p, id, field).click();
      await expect.poll(() => isField(field)).toBe(true);
      const push = async () => {
        await toldOfPush(() => set(id, field, theirs));
      };
      if (state === "typed") await p.keyboard.type(keys.join(""));
      if (state === "typed equal to stored") {
        await p.keyboard.press("ControlOrMeta+a");
        await p.keyboard.type(row.same);
      }
      if (state === "push before the first key") {
        await push();
        await p.keyboard.type(keys.join(""));
      }
      if (state === "push mid-typing") {
        await p.keyboard.type(keys[0]);
        await push();
        await p.keyboard.type(keys[1]);
      }

      // The date's own leaving saves it: the ending comes once that save is stored, as the user
      // sees it (pressed while it is still out, Escape rightly asks about a change not yet stored).
      if (row.movesOn && state !== "untouched" && state !== "typed equal to stored") {
        await expect.poll(() => day(storedOf(id)[field]), { timeout: 20_000 }).toBe(row.result);
      }
      const want = outcome(row, state, ending);
      if (ending === "Enter") await p.keyboard.press("Enter");
      if (ending === "Escape") await escape(row);
      if (ending === "Tab") {
        // The date box moves on by itself once its date is whole.
        if (await isField(field)) await p.keyboard.press("Tab");
        await expect.poll(() => isField(field)).toBe(false);
        expect(await inlineRow(p).count()).toBe(1);
        // Tab onto a button of the row left the box, not the row: what the box held is saved
        // there and then, and once the row has the answer (its upload button is back), the click
        // out of the row below closes it with nothing left to ask about.
        if (await onRowButton()) {
          await expect.poll(() => same(row.kind, storedOf(id)[field], want.stored)).toBe(true);
          await expect.poll(() => inlineRow(p).getByRole("button", { name: "Upload attachments (Desktop/Mobile)" }).isEnabled()).toBe(true);
        }
      }
      if (ending === "Tab" || ending === "click outside") await p.getByRole("heading", { level: 1 }).click();
      await discard(want.asks, want.mayAsk);
      await runClockUntil(p, 6_000, async () => (await inlineRow(p).count()) === 0);
      await expect.poll(() => inlineRow(p).count()).toBe(0);
      expect(same(row.kind, storedOf(id)[field], want.stored)).toBe(true);
      await expect.poll(() => listed(row.kind, id, field, want.stored)).toBe(true);
    };

    // A save whose answer does not come, nor its push to this window, and the read that would
    // settle it is slow: Discard shows what the server holds, not the list's copy from before.
    const runLost = async (id: unknown) => {
      const { field, typed, result } = page.lost;
      const amount = page.fields.find((f) => f.field === field)!;
      suite.server.script(page.update, { swallow: true }, { times: 1 });
      suite.server.script("get_reco_entry", { swallow: true }, { times: 1 });
      suite.server.losePushes({ user: "Admin" });
      await cell(p, id, field).click();
      await expect.poll(() => isField(field)).toBe(true);
      await p.keyboard.type(typed);
      await p.keyboard.press("Enter");
      await expect.poll(() => Number(storedOf(id)[field])).toBe(result);
      suite.server.losePushes({ user: "Admin", lose: false });
      await runClockUntil(p, PAST_WRITE_WAIT_MS, async () => (await toast(p, "The server has not answered yet").count()) > 0);
      await toast(p, "The server has not answered yet").first().waitFor();
      await expect.poll(() => isField(field)).toBe(true);
      await escape(amount);
      await discard(true);
      await expect.poll(() => inlineRow(p).count()).toBe(0);
      await expect.poll(() => listed("number", id, field, result)).toBe(true);
    };

    // The last digit of a date typed whole moves the focus on; the date stays the user's.
    const runRetypedDate = async (date: KeysField, id: unknown) => {
      await cell(p, id, date.field).click();
      await expect.poll(() => isField(date.field)).toBe(true);
      await p.keyboard.press("ControlOrMeta+a");
      await p.keyboard.type(date.same);
      await expect.poll(() => isField(date.field)).toBe(false);
      await toldOfPush(() => set(id, date.field, date.theirs));
      await p.keyboard.press("Enter");
      await expect.poll(() => inlineRow(p).count()).toBe(0);
      expect(day(storedOf(id)[date.field])).toBe(day(date.start));
    };

    it("ends each row as the user meant", { retry: 0, timeout: 300_000 }, async () => {
      const date = page.fields.find((f) => f.movesOn);
      const ids = await putRecords([...ROWS.map((r) => ({ [r.field]: r.start })), ...(date ? [{ [date.field]: date.start }] : []), { [page.lost.field]: page.lost.start }]);
      admin ??= await others.connect("1234");
      await open();
      const failed: string[] = [];
      for (const [n, row] of ROWS.entries()) {
        try {
          await runRow(row, ids[n]);
        } catch (error) {
          failed.push(`${row.kind}, ${row.state}, ${row.ending}: ${String((error as Error).message).split("\n")[0]}`);
          await p.close();
          await open();
        }
      }
      if (date) {
        try {
          await runRetypedDate(date, ids[ROWS.length]);
        } catch (error) {
          failed.push(`a date retyped whole, then a push: ${String((error as Error).message).split("\n")[0]}`);
          await p.close();
          await open();
        }
      }
      // Last: its write stays unsettled in this window.
      try {
        await runLost(ids[ids.length - 1]);
      } catch (error) {
        failed.push(`a save without an answer, discarded: ${String((error as Error).message).split("\n")[0]}`);
      }
      await p.close();
      expect(failed).toEqual([]);
    });
  });
  return suite;
}
