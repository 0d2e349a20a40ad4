// The open row's keys, generated from the payment row's kinds of box: each kind ended with Enter,
// Escape, Tab or a click outside the row, from each state of its box (untouched, typed, typed back
// to the stored value, another user's push after the focus and before the first key, a push
// mid-typing), ending with what the server stored and what the list shows. One window, one
// payment per kind, driven row after row; the field is set back through a second client.
//
// The full cross product is 100 rows; this table runs a generated quarter of it in which every
// kind meets every state once and every ending, and every state meets every ending.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { expect, runClockUntil, sharedServerSuite, startServer } from "../../support/browser";
import { openSignedIn, toast } from "../../nav/e2e/session";

const YEAR = new Date().getFullYear();
const YY = String(YEAR).slice(2);
const AED = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

const suite = sharedServerSuite(async () => {
  const server = await startServer({ seed: true });
  for (const n of server.pendingNotifications) for (const id of server.users.keys()) n.readBy.add(id);
  return server;
});
const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);
afterAll(() => others.closeAll());

type Rec = Record<string, unknown>;
const stored = () => suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[];
const storedOf = (id: unknown) => stored().find((r) => String(r.id) === String(id))!;
const newest = (n: number) => stored().sort((a, b) => Number(b.slNo) - Number(a.slNo))[n];

const cell = (p: Page, id: unknown, column: string) => p.locator(`tbody tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const question = (p: Page) => p.getByRole("dialog", { name: "Unsaved Changes" });

// Each kind of box: the stored value, the keys the user types into the focused box (a box that
// selects its text on focus is typed over; a picker or suggestion box goes on from its text),
// what the box then holds, and the other user's value. `same` retypes the stored text.
interface Kind {
  kind: string;
  field: string;
  start: unknown;
  keys: [string, string];
  result: unknown;
  theirs: unknown;
  same: string;
  listed: (v: unknown) => string;
  movesOn?: boolean;
}
const day = (v: unknown) => String(v ?? "").slice(0, 10);
const dmy = (v: unknown) => day(v).replace(/^(\d{2})(\d{2})-(\d{2})-(\d{2})$/, "$4/$3/$2");
const KINDS: Kind[] = [
  { kind: "text", field: "ref", start: "R100", keys: ["R2", "00"], result: "R200", theirs: "R777", same: "R100", listed: String },
  { kind: "amount", field: "amount", start: 1462, keys: ["15", "00"], result: 1500, theirs: 7770, same: "1462", listed: (v) => AED.format(Number(v)) },
  // A date typed whole moves the focus on, and that leaving saves it.
  { kind: "date", field: "chequeDate", start: `${YEAR}-03-15`, keys: ["20", `03${YY}`], result: `${YEAR}-03-20`, theirs: `${YEAR}-03-12`, same: `1503${YY}`, listed: dmy, movesOn: true },
  { kind: "ledger picker", field: "favoredTo", start: "City Power", keys: [" L", "td"], result: "City Power Ltd", theirs: "Dubai Electricity", same: "City Power", listed: String },
  { kind: "suggestion box", field: "description", start: "Rent 1462", keys: [" m", "ay"], result: "Rent 1462 may", theirs: "Rent 777", same: "Rent 1462", listed: String },
];
const STATES = ["untouched", "typed", "typed equal to stored", "push before the first key", "push mid-typing"] as const;
const ENDINGS = ["Enter", "Escape", "Tab", "click outside"] as const;
type State = (typeof STATES)[number];
type Ending = (typeof ENDINGS)[number];

// What the server holds at the end, and whether Escape asks first (then Discard is chosen).
function outcome(k: Kind, state: State, ending: Ending): { stored: unknown; asks: boolean; mayAsk?: boolean } {
  const changed = state === "typed" || state.startsWith("push");
  const pushed = state.startsWith("push");
  // The date's own save is stored; until its answer is in, Escape may still ask, and Discard
  // then keeps what is stored.
  if (ending === "Escape" && changed && k.movesOn) return { stored: k.result, asks: false, mayAsk: true };
  if (ending === "Escape") return { stored: pushed ? k.theirs : k.start, asks: changed };
  return { stored: changed ? k.result : k.start, asks: false };
}

// Every kind with every state once; the ending turns with both, so each state meets each ending.
const ROWS = KINDS.flatMap((k, i) => STATES.map((state, j) => ({ ...k, state, ending: ENDINGS[(i + j) % ENDINGS.length] })));

// The window opened for the table lives as long as its test: the rows run in one test, each
// reported by name when it fails (and the page loaded afresh for the next).
describe("the payment row's keys, by kind of box, ending and state", () => {
  let p: Page;
  const ids = new Map<string, unknown>();
  let admin: Awaited<ReturnType<typeof others.connect>>;

  const open = async () => {
    admin ??= await others.connect("1234");
    KINDS.forEach((k, i) => ids.set(k.field, newest(i + 1).id));
    // The page's clock runs past the delayed save of a picker or suggestion box left.
    p = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1900, clock: true });
    await p.locator("tbody tr[data-row-id]").first().waitFor();
  };
  const set = async (id: unknown, field: string, value: unknown) => ok(await admin.call("update_bank_payment", { id, request: { [field]: value } }));
  const isField = (field: string) => p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id") ?? null).then((f) => f === field);

  const runRow = async (row: (typeof ROWS)[number]) => {
    const { field, start, keys, theirs, state, ending } = row;
    const id = ids.get(field);
    const listed = (v: unknown) => cell(p, id, field).textContent().then((t) => (t ?? "").includes(row.listed(v)));
    await set(id, field, start);
    await expect.poll(() => listed(start)).toBe(true);

    await cell(p, id, field).click();
    await expect.poll(() => isField(field)).toBe(true);
    const push = async () => {
      const told = await toast(p, "Another user changed this record").count();
      await set(id, field, theirs);
      await expect.poll(() => toast(p, "Another user changed this record").count()).toBeGreaterThan(told);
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
    if (ending === "Enter" || ending === "Escape") await p.keyboard.press(ending);
    if (ending === "Tab") {
      // The date box moves on by itself once its date is whole.
      if (await isField(field)) await p.keyboard.press("Tab");
      await expect.poll(() => isField(field)).toBe(false);
      expect(await inlineRow(p).count()).toBe(1);
    }
    if (ending === "Tab" || ending === "click outside") await p.getByRole("heading", { level: 1 }).click();
    if (want.asks || (want.mayAsk && (await question(p).waitFor({ timeout: 3000 }).then(() => true, () => false)))) {
      await question(p).waitFor({ timeout: 3000 });
      await question(p).getByRole("button", { name: "Discard" }).click();
    }
    await runClockUntil(p, 6_000, async () => (await inlineRow(p).count()) === 0);
    await expect.poll(() => inlineRow(p).count()).toBe(0);
    const now = storedOf(id)[field];
    expect(field === "chequeDate" ? day(now) : now).toBe(want.stored);
    await expect.poll(() => listed(want.stored)).toBe(true);
  };

  it("ends each row as the user meant", { retry: 0, timeout: 300_000 }, async () => {
    await open();
    const failed: string[] = [];
    for (const row of ROWS) {
      try {
        await runRow(row);
      } catch (error) {
        failed.push(`${row.kind}, ${row.state}, ${row.ending}: ${String((error as Error).message).split("\n")[0]}`);
        await p.close();
        await open();
      }
    }
    expect(failed).toEqual([]);
  });

  // The last digit of a date typed whole moves the focus on; the date stays the user's.
  it("a date retyped whole and left by its last digit is not replaced by a later push", { retry: 0 }, async () => {
    await open();
    const id = ids.get("chequeDate");
    await set(id, "chequeDate", `${YEAR}-03-15`);
    await expect.poll(() => cell(p, id, "chequeDate").textContent()).toContain(`15/03/${YY}`);
    await cell(p, id, "chequeDate").click();
    await expect.poll(() => isField("chequeDate")).toBe(true);
    await p.keyboard.press("ControlOrMeta+a");
    await p.keyboard.type(`1503${YY}`);
    await expect.poll(() => isField("chequeDate")).toBe(false);
    await set(id, "chequeDate", `${YEAR}-03-12`);
    await toast(p, "Another user changed this record").last().waitFor();
    await p.keyboard.press("Enter");
    await expect.poll(() => inlineRow(p).count()).toBe(0);
    expect(day(storedOf(id).chequeDate)).toBe(`${YEAR}-03-15`);
  });
});
