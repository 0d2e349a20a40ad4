// A user who does not wait, on every record page, as generated commands (fast-check's
// fc.commands) run against the real row in a signed-in window and the test server: clicks in the
// list and in the open row, typing, Enter, Tab, Escape and the question it asks, another row, the
// page left and come back to, another administrator's change stored and pushed, and the server
// answering each of the window's updates when the sequence says: at once, late, lost with the
// connection after storing it, or never (stored and pushed, no answer on a live connection), and
// drops and outages. Each run works on two records of its own; once the link is back and every
// update is answered and the page quiet, the run is checked against what the server stored and
// what the page said.
import fc from "fast-check";
import type { Page } from "playwright-core";

import { clientPool, ok } from "../../../tests/server/ws-client.mjs";
import { ANSWER_BEHIND_PUSH_MS } from "../../lib/api/next-push";
import { receivedSoFar } from "../nav/e2e/session";
import { expect, type TestServer } from "./browser";

export const YEAR = new Date().getFullYear();
export type Who = "Admin" | "Clerk";
type Rec = Record<string, unknown>;

export interface RecordPage {
  name: string;
  kind: "BANK_PAYMENT" | "BANK_RECEIPT" | "BANK_DEPOSIT";
  route: string;
  table: string;
  update: string;
  /** The boxes typed in, as the page's column ids; the first is the amount. */
  fields: readonly string[];
  /** A clerk's columns of the page. */
  clerk: readonly string[];
  /** What each run's records take besides their amount and fields (their unique numbers, say). */
  own(n: number): Rec;
}

export const PAGES: readonly RecordPage[] = [
  {
    name: "bank payments",
    kind: "BANK_PAYMENT",
    route: "/bank-payments",
    table: "bank-payments",
    update: "update_bank_payment",
    fields: ["amount", "ref"],
    clerk: ["slNo", "pvNo", "paymentType", "pvDate", "chequeNo", "chequeDate", "bank", "ref", "favoredTo", "party", "description", "amount", "documents"],
    own: (n) => ({ pvNo: `PV-RM-${n}`, chequeNo: String(700_000 + n) }),
  },
  {
    name: "bank receipts",
    kind: "BANK_RECEIPT",
    route: "/bank-receipts",
    table: "bank-receipts",
    update: "update_bank_receipt",
    fields: ["amount", "ref"],
    clerk: ["slNo", "chequeNo", "paymentType", "bank", "chequeDate", "favouredTo", "ref", "party", "amount", "depDate", "billNo", "status", "remarks", "documents"],
    own: (n) => ({ chequeNo: String(700_000 + n) }),
  },
  {
    name: "bank daily deposits",
    kind: "BANK_DEPOSIT",
    route: "/bank-daily-deposits",
    table: "bank-daily-deposits",
    update: "update_bank_daily_deposit",
    fields: ["amount"],
    clerk: ["slNo", "date", "salesCashDate", "description", "amount", "documents"],
    own: () => ({}),
  },
];

// What the user types, and what another administrator stores, by field.
const TYPED: Record<string, readonly string[]> = { amount: ["1260", "1270", "5010", "5100"], ref: ["RM-1", "RM-2", "RM-3"] };
const THEIRS: Record<string, readonly string[]> = { amount: ["7770", "7450"], ref: ["THEIRS-1", "THEIRS-2"] };
const START: Record<string, readonly string[]> = { amount: ["1250", "2250"], ref: ["RM-0", "RM-9"] };
const LABEL: Record<string, RegExp> = { amount: /\bamount\b/i, ref: /\bref\b/i };
const ANOTHER = /another user changed/i;

/** The other administrator, whose changes are stored and pushed to the window. */
export const OTHER = { name: "Second Admin", pin: "2468" };

const norm = (field: string, v: unknown) => (v === null || v === undefined || v === "" ? "" : field === "amount" ? String(Number(v)) : String(v));
const keyOf = (id: string, field: string) => `${id}|${field}`;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Held {
  id: string;
  go(how: "answer" | "lose" | "never"): void;
}

interface Typed {
  last: string | null;
  ever: Set<string>;
  /** Asked to be saved (Enter, Tab, a click away, Save & Close, the page left) since typed. */
  pressed: boolean;
  at: number;
}

/** One generated run: its window, records, the server's held updates, and what the user did. */
export class Run {
  recs: { id: string; slNo: number; numeric: boolean }[] = [];
  held: Held[] = [];
  /** Updates to be answered a while from now. */
  late = new Set<Held>();
  /** Updates of each record the window sent. */
  requests = new Map<string, number>();
  /** Presses while each record's row was open. */
  presses = new Map<string, number>();
  /** Values stored of the typed fields, in order, with who stored them. */
  stores: { by: "user" | "other"; id: string; field: string; value: string; over: string; overBy: "user" | "other" | "start"; at: number; asked: number }[] = [];
  lastBy = new Map<string, "user" | "other" | "start">();
  typed = new Map<string, Typed>();
  theirs = new Map<string, Set<string>>();
  lastRequestAt = 0;
  /** When the server last stored an update it never answers: the page learns of it by its push. */
  lastUnansweredAt = 0;
  /** When the rows opened: another user's value stored before was there to see. */
  opens: { id: string; at: number }[] = [];
  outage: ReturnType<typeof setTimeout> | null = null;
  log: string[] = [];

  constructor(
    readonly p: Page,
    readonly server: TestServer,
    readonly page: RecordPage,
    readonly who: Who,
    readonly other: () => Promise<{ call(command: string, params?: unknown): Promise<unknown> }>,
  ) {}

  rec(i: number) {
    return this.recs[i % this.recs.length];
  }
  field(i: number) {
    return this.page.fields[i % this.page.fields.length];
  }
  typedOf(id: string, field: string): Typed {
    const k = keyOf(id, field);
    let t = this.typed.get(k);
    if (!t) this.typed.set(k, (t = { last: null, ever: new Set(), pressed: false, at: 0 }));
    return t;
  }
  press(id: string | null) {
    if (id) this.presses.set(id, (this.presses.get(id) ?? 0) + 1);
  }
  pressAll(id: string | null) {
    if (!id) return;
    for (const f of this.page.fields) this.typedOf(id, f).pressed = true;
  }
}

let current: Run | null = null;
const wrapped = new WeakSet<TestServer>();

/**
 * The window's updates of the run's records are held until a command answers them; every update
 * of them, the window's or the other administrator's, is noted as it is stored.
 */
export function holdUpdates(server: TestServer) {
  if (wrapped.has(server)) return;
  wrapped.add(server);
  for (const page of PAGES) {
    const entry = server.commands.get(page.update)!;
    const real = entry.handler;
    const stored = (ctx: { conn: { user?: { name: string } | null }; params: { id: unknown } }, run: Run | null, asked = Date.now()) => {
      const id = String(ctx.params.id);
      const before = run && (server.records.get(page.kind) as Map<unknown, Rec>);
      const was = before ? { ...[...before.values()].find((r) => String(r.id) === id) } : null;
      const out = real(ctx);
      if (run && was && run.recs.some((r) => r.id === id)) {
        const now = [...before!.values()].find((r) => String(r.id) === id)!;
        const by = ctx.conn.user?.name === run.who ? "user" : "other";
        for (const field of run.page.fields) {
          const [o, n] = [norm(field, was[field]), norm(field, now[field])];
          if (o === n) continue;
          const k = keyOf(id, field);
          run.stores.push({ by, id, field, value: n, over: o, overBy: run.lastBy.get(k) ?? "start", at: Date.now(), asked });
          run.lastBy.set(k, by);
        }
      }
      return out;
    };
    entry.handler = (ctx: { conn: { user?: { name: string } | null; ws: { terminate(): void } }; params: { id: unknown } }) => {
      const run = current;
      const id = String(ctx.params.id);
      if (!run || run.page !== page || ctx.conn.user?.name !== run.who || !run.recs.some((r) => r.id === id)) return stored(ctx, run);
      run.requests.set(id, (run.requests.get(id) ?? 0) + 1);
      run.lastRequestAt = Date.now();
      const asked = Date.now();
      return new Promise((resolve, reject) => {
        run.held.push({
          id,
          go: (how) => {
            try {
              const out = stored(ctx, run, asked);
              if (how === "lose") ctx.conn.ws.terminate();
              if (how === "never") run.lastUnansweredAt = Date.now();
              if (how !== "never") resolve(out);
            } catch (err) {
              reject(err);
            }
          },
        });
      });
    };
  }
}

/** The seed's clerk with a clerk's rights on every record page, and the other administrator. */
export function setUsers(server: TestServer) {
  const clerk = [...server.users.values()].find((u) => u.name === "Clerk")!;
  clerk.permissions = PAGES.map((p) => ({ tableId: p.table, allowedColumns: [...p.clerk], canDelete: false }));
  if (![...server.users.values()].some((u) => u.name === OTHER.name)) server.addUser({ name: OTHER.name, pin: OTHER.pin, role: "ADMIN" });
}

export const otherAdmin = (server: TestServer) => {
  const pool = clientPool(() => `ws://127.0.0.1:${server.port}/ws`);
  let conn: ReturnType<typeof pool.connect> | null = null;
  return {
    get: () => (conn ??= pool.connect(OTHER.pin)),
    close: () => pool.closeAll(),
  };
};

// ---- the page as the user sees it ----------------------------------------------------------

const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`td[data-column-id="${field}"] input`).first();
const listCell = (p: Page, id: string, field: string) => p.locator(`tbody tr[data-row-id="${id}"]:not([data-slot="inline-row"]) td[data-column-id="${field}"]`);
const question = (p: Page) => p.locator('[data-slot="unsaved-changes"]');

/** The open row's record and the box of it that holds the focus. */
const where = (p: Page) =>
  p.evaluate(() => {
    const row = document.querySelector('tr[data-slot="inline-row"]');
    const a = document.activeElement;
    const inRow = a && row && row.contains(a) && a instanceof HTMLInputElement;
    return { id: row?.getAttribute("data-row-id") ?? null, field: inRow ? (a.closest("td")?.getAttribute("data-column-id") ?? null) : null };
  });

/** Notes every toast's words as they come, with the time, for the check after the run. */
async function noteSaid(p: Page) {
  await p.evaluate(() => {
    const w = window as unknown as { __said?: { at: number; text: string }[] };
    if (w.__said) return void (w.__said.length = 0);
    const said: { at: number; text: string }[] = (w.__said = []);
    const seen = new WeakMap<Element, string>();
    const note = () => {
      for (const t of document.querySelectorAll("[data-sonner-toast]")) {
        // The title and the description apart: run together, "Not saved" and "SL 12" would make no word of SL.
        const parts = [...t.querySelectorAll("[data-title], [data-description]")].map((x) => x.textContent ?? "");
        const text = parts.length > 0 ? parts.join(" ") : (t.textContent ?? "");
        if (text && seen.get(t) !== text) {
          seen.set(t, text);
          said.push({ at: Date.now(), text });
        }
      }
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}
const saidSoFar = (p: Page) => p.evaluate(() => (window as unknown as { __said: { at: number; text: string }[] }).__said.slice());

async function focusOn(p: Page, id: string, field: string) {
  for (let i = 0; i < 30; i++) {
    const at = await where(p);
    if (at.id === id && at.field === field) return true;
    await sleep(50);
  }
  return false;
}

/** Leaves the page for the dashboard and comes back to it, its list read again. */
async function leaveAndBack(p: Page, route: string) {
  await p.locator('[data-slot="brand"]').click();
  await p.waitForURL((u) => u.pathname === "/dashboard", { timeout: 10_000 });
  await p.locator(`a[data-slot="sidebar-entry"][href="${route}"]`).click();
  await p.waitForURL((u) => u.pathname === route, { timeout: 10_000 });
}

// ---- the commands --------------------------------------------------------------------------

type Cmd = fc.AsyncCommand<object, Run>;
const cmd = (name: string, run: (r: Run) => Promise<void>): Cmd => ({
  check: () => true,
  run: async (_m, r) => {
    r.log.push(name);
    await run(r);
  },
  toString: () => name,
});

/** The unsaved-changes question, where it shows, answered with `choice`. */
async function answerQuestion(r: Run, id: string | null, choice: "Keep Editing" | "Discard" | "Save & Close") {
  const q = question(r.p);
  if (!(await q.waitFor({ timeout: 600 }).then(() => true, () => false))) return false;
  const button = choice === "Keep Editing" ? q.getByRole("button").first() : q.getByRole("button", { name: choice });
  await button.click();
  if (id && choice === "Save & Close") {
    r.press(id);
    r.pressAll(id);
  }
  // Thrown away: nothing of the row's is asked of the server any more.
  if (id && choice === "Discard") for (const f of r.page.fields) r.typedOf(id, f).last = null;
  await q.waitFor({ state: "detached", timeout: 3_000 }).catch(() => {});
  return true;
}

/** A press that may move the focus out of a box: that box was asked to save. */
async function pressing(r: Run, act: () => Promise<void>, all = false) {
  const before = await where(r.p);
  r.press(before.id);
  await act();
  if (!before.id) return;
  if (all) return r.pressAll(before.id);
  const after = await where(r.p).catch(() => ({ id: null, field: null }));
  if (before.field && (after.id !== before.id || after.field !== before.field)) r.typedOf(before.id, before.field).pressed = true;
}

export const moves = {
  click: (rec: number, field: number) =>
    cmd(`click record ${rec}'s ${["first", "second"][field]} field`, async (r) => {
      const { id } = r.rec(rec);
      const f = r.field(field);
      const open = (await where(r.p)).id;
      await pressing(r, async () => {
        // Not there to click (the list not read again yet after an outage, say): the user waits no longer.
        const target = open === id ? box(r.p, f) : listCell(r.p, id, f);
        if (!(await target.click({ timeout: 2_000 }).then(() => true, () => false))) return void r.log.push("(not there to click)");
        // The user looks for the box to take the focus before typing.
        if ((await focusOn(r.p, id, f)) && open !== id) r.opens.push({ id, at: Date.now() });
      });
      // A question about the row left: saved and closed.
      if (open && open !== id) await answerQuestion(r, open, "Save & Close");
    }),
  clickType: (rec: number, field: number, value: number) => {
    const [c, t] = [moves.click(rec, field), moves.type(value)];
    return cmd(`${String(c)}, type value ${value}`, async (r) => {
      await c.run({}, r);
      await t.run({}, r);
      r.log.splice(-2, 2);
    });
  },
  type: (value: number) =>
    cmd(`type value ${value}`, async (r) => {
      const at = await where(r.p);
      if (!at.id || !at.field || !r.page.fields.includes(at.field)) return;
      const text = TYPED[at.field][value % TYPED[at.field].length];
      await r.p.keyboard.press("ControlOrMeta+a");
      await r.p.keyboard.type(text);
      const t = r.typedOf(at.id, at.field);
      Object.assign(t, { last: text, pressed: false, at: Date.now() });
      t.ever.add(text);
    }),
  enter: cmd("Enter", (r) => pressing(r, () => r.p.keyboard.press("Enter"), true)),
  tab: cmd("Tab", (r) => pressing(r, () => r.p.keyboard.press("Tab"))),
  escape: (choice: "Keep Editing" | "Discard" | "Save & Close") =>
    cmd(`Escape, then ${choice} if asked`, async (r) => {
      const at = await where(r.p);
      if (!at.id) return;
      const before = at.field ? await box(r.p, at.field).inputValue().catch(() => null) : null;
      await r.p.keyboard.press("Escape");
      if (await answerQuestion(r, at.id, choice)) return;
      // A deposit's amount is set to 0 by the first Escape: the user's 0 now.
      const now = await where(r.p);
      if (at.field && now.id === at.id && now.field === at.field) {
        const after = await box(r.p, at.field).inputValue().catch(() => null);
        if (after !== null && after !== before) {
          const t = r.typedOf(at.id, at.field);
          Object.assign(t, { last: after, pressed: false, at: Date.now() });
          t.ever.add(after);
        }
      }
    }),
  leave: cmd("leave the page and come back", async (r) => {
    const at = await where(r.p);
    r.press(at.id);
    r.pressAll(at.id);
    await leaveAndBack(r.p, r.page.route);
  }),
  push: (rec: number, field: number, value: number) =>
    cmd(`another administrator stores record ${rec}'s ${["first", "second"][field]} field (${value})`, async (r) => {
      const { id, numeric } = r.rec(rec);
      const f = r.field(field);
      const v = THEIRS[f][value % THEIRS[f].length];
      const other = await r.other();
      ok(await other.call(r.page.update, { id: numeric ? Number(id) : id, request: { [f]: f === "amount" ? Number(v) : v } }));
      const k = keyOf(id, f);
      if (!r.theirs.has(k)) r.theirs.set(k, new Set());
      r.theirs.get(k)!.add(v);
    }),
  answer: cmd("the server answers", async (r) => r.held.shift()?.go("answer")),
  late: cmd("the server answers 1.5 s late", async (r) => {
    const h = r.held.shift();
    if (!h) return;
    r.late.add(h);
    setTimeout(() => r.late.delete(h) && h.go("answer"), 1_500);
  }),
  lose: cmd("the server stores, the connection drops before the answer", async (r) => r.held.shift()?.go("lose")),
  never: cmd("the server stores and never answers", async (r) => r.held.shift()?.go("never")),
  drop: cmd("the connection drops", async (r) => {
    for (const c of r.server.connections()) if (c.user === r.who) r.server.drop({ conn: c.id });
  }),
  outage: (ms: number) =>
    cmd(`the server is unreachable for ${ms / 1000} s`, async (r) => {
      if (r.outage) return;
      await r.server.control("upgrade", { mode: "refuse" });
      for (const c of r.server.connections()) if (c.user === r.who) r.server.drop({ conn: c.id });
      r.outage = setTimeout(() => {
        r.outage = null;
        void r.server.control("upgrade", { mode: "accept" });
      }, ms);
    }),
};

const clicks = fc.tuple(fc.nat(1), fc.nat(1)).map(([rec, field]) => moves.click(rec, field));
const types = fc.nat(3).map(moves.type);
const clickAndType = fc.tuple(fc.nat(1), fc.nat(1), fc.nat(3)).map(([rec, field, value]) => moves.clickType(rec, field, value));

/** The generated commands; the user's own moves come more often than the server's. */
export const commands = [
  clicks,
  clickAndType,
  clickAndType,
  types,
  types,
  fc.constant(moves.enter),
  fc.constant(moves.enter),
  fc.constant(moves.tab),
  fc.constantFrom("Keep Editing" as const, "Discard" as const, "Save & Close" as const).map(moves.escape),
  fc.constant(moves.leave),
  fc.tuple(fc.nat(1), fc.nat(1), fc.nat(1)).map(([rec, field, value]) => moves.push(rec, field, value)),
  fc.constant(moves.answer),
  fc.constant(moves.late),
  fc.constant(moves.lose),
  fc.constant(moves.never),
  fc.constant(moves.drop),
  fc.constantFrom(1_500, 3_000).map(moves.outage),
];

// ---- a run ---------------------------------------------------------------------------------

let made = 0;

/** Two records of the run's own, on the list's first page, and the page read again to show them. */
async function begin(r: Run) {
  const { server, page } = r;
  const all = server.recordStore.list(page.kind, YEAR) as Rec[];
  const base = all.sort((a, b) => Number(b.slNo) - Number(a.slNo))[0];
  const numeric = typeof base.id === "number";
  const sl = (n: number) => (typeof base.slNo === "number" ? n : String(n));
  const records = [0, 1].map((i) => {
    const n = ++made;
    const fields = Object.fromEntries(page.fields.map((f) => [f, f === "amount" ? Number(START[f][i]) : START[f][i]]));
    return {
      ...structuredClone(base),
      id: numeric ? 800_000 + n : `00000000-0000-4000-8000-${String(800_000 + n).padStart(12, "0")}`,
      // The first of the run is the newest.
      slNo: sl(Number(base.slNo) + 2 - i),
      narration: `Row model ${n}`,
      ...page.own(n),
      ...fields,
    };
  });
  await server.control("records", { kind: page.kind, records });
  r.recs = records.map((x) => ({ id: String(x.id), slNo: Number(x.slNo), numeric }));
  for (const x of r.recs) for (const f of page.fields) r.lastBy.set(keyOf(x.id, f), "start");
  await leaveAndBack(r.p, page.route);
  for (const x of r.recs) await listCell(r.p, x.id, "amount").waitFor({ timeout: 15_000 });
  await noteSaid(r.p);
}

/** The link back, every update answered, until the page has sent nothing for a while. */
async function settle(r: Run): Promise<string[]> {
  if (r.outage) clearTimeout(r.outage);
  r.outage = null;
  await r.server.control("upgrade", { mode: "accept" });
  const signedIn = r.p.locator('[data-slot="server-connection-indicator"][data-signed-in="true"]');
  const until = Date.now() + 45_000;
  for (;;) {
    r.held.push(...r.late);
    r.late.clear();
    while (r.held.length > 0) r.held.shift()!.go("answer");
    // An update stored and never answered is taken as stored a while after its push, by a read.
    const quiet = Date.now() - r.lastRequestAt > 1_500 && Date.now() - r.lastUnansweredAt > ANSWER_BEHIND_PUSH_MS + 1_000;
    if (quiet && (await signedIn.count()) > 0) {
      // All the page set off so far has reached the server, and nothing more came of it.
      const last = r.lastRequestAt;
      await receivedSoFar(r.server);
      await sleep(300);
      if (r.lastRequestAt === last && r.held.length === 0) return [];
    }
    if (Date.now() > until) {
      const state = await r.p.locator('[data-slot="server-connection-indicator"]').getAttribute("data-state");
      return [`the page did not settle 45 s after the last move: its connection ${state}, its last update ${Math.round((Date.now() - r.lastRequestAt) / 1000)} s ago`];
    }
    await sleep(200);
  }
}

/** What must hold once everything is answered: the faults found, in words; none when it holds. */
async function faults(r: Run): Promise<string[]> {
  const out: string[] = [];
  const said = await saidSoFar(r.p);
  const at = await where(r.p);
  const storedOf = (id: string) => (r.server.recordStore.list(r.page.kind, YEAR) as Rec[]).find((x) => String(x.id) === id)!;
  for (const { id, slNo } of r.recs) {
    const stored = storedOf(id);
    const name = new RegExp(`\\bSL ${slNo}\\b`);
    for (const field of r.page.fields) {
      const t = r.typedOf(id, field);
      const now = norm(field, stored[field]);
      const what = `SL ${slNo} ${field.toUpperCase()}`;
      if (t.last !== null && now !== norm(field, t.last)) {
        const shown = at.id === id ? await box(r.p, field).inputValue().catch(() => null) : null;
        const onScreen = shown !== null && norm(field, shown) === norm(field, t.last);
        const invalid = onScreen && (await box(r.p, field).getAttribute("aria-invalid")) === "true";
        const told = said.some((s) => s.at >= t.at && name.test(s.text) && LABEL[field].test(s.text));
        const mine = r.stores.filter((s) => s.id === id && s.field === field);
        const lastMine = mine.map((s, i) => ({ s, i })).filter(({ s }) => s.by === "user").at(-1);
        // Stored after it was typed, then only another user's change over it: theirs to make.
        const theirsAfter = lastMine && lastMine.s.value === norm(field, t.last) && lastMine.s.at >= t.at && mine.slice(lastMine.i + 1).every((s) => s.by === "other");
        if (!(onScreen && (!t.pressed || invalid)) && !told && !theirsAfter) {
          out.push(`${what}: ${t.last} was typed last, ${now} is stored, and ${onScreen ? "the open row shows it as if saved" : "nothing says so"}`);
        }
      }
      const allowed = new Set([norm(field, START[field][r.recs.findIndex((x) => x.id === id)]), ...[...t.ever].map((v) => norm(field, v)), ...[...(r.theirs.get(keyOf(id, field)) ?? [])].map((v) => norm(field, v))]);
      const of = r.stores.filter((s) => s.id === id && s.field === field);
      for (const [i, s] of of.entries()) {
        if (s.by !== "user") continue;
        if (!allowed.has(s.value)) out.push(`${what}: ${s.value} was stored, which nobody typed`);
        // Over another user's value the user had not seen: stored after the row last opened before the save was asked for.
        const theirs = of.slice(0, i).findLast((x) => x.by === "other");
        const opened = [...r.opens].filter((o) => o.id === id && o.at <= s.asked).at(-1)?.at ?? 0;
        if (s.overBy === "other" && theirs && theirs.at > opened && !said.some((x) => ANOTHER.test(x.text))) {
          out.push(`${what}: another user's ${s.over} was replaced with ${s.value} and the page never said another user changed it`);
        }
      }
    }
    const writes = r.requests.get(id) ?? 0;
    const presses = r.presses.get(id) ?? 0;
    if (writes > presses) out.push(`SL ${slNo}: ${writes} updates sent for ${presses} presses`);
  }
  return out;
}

export interface Window {
  p: Page;
  server: TestServer;
  who: Who;
  other: () => Promise<{ call(command: string, params?: unknown): Promise<unknown> }>;
}

/** Runs the commands on two fresh records of the page, settles, and answers the faults found. */
export async function play(w: Window, page: RecordPage, cmds: Iterable<Cmd>): Promise<string[]> {
  const r = new Run(w.p, w.server, page, w.who, w.other);
  await begin(r);
  current = r;
  try {
    await fc.asyncModelRun(() => ({ model: {}, real: r }), cmds);
    const stuck = await settle(r);
    const found = [...stuck, ...(await faults(r))];
    if (process.env.ROW_INTERLEAVINGS_LOG) console.log(`${w.who} on ${page.name}: ${r.log.join("; ")} -> ${found.length === 0 ? "holds" : found.join("; ")} SAID ${(await saidSoFar(r.p)).map((s) => s.text).join(" | ")}`);
    if (found.length === 0) return [];
    const stored = r.recs.map(({ id, slNo }) => {
      const s = (w.server.recordStore.list(page.kind, YEAR) as Rec[]).find((x) => String(x.id) === id)!;
      return `SL ${slNo}: ${page.fields.map((f) => `${f} ${String(s[f])}`).join(", ")} (${r.requests.get(id) ?? 0} updates sent)`;
    });
    const said = (await saidSoFar(r.p)).map((s) => s.text);
    return [...found, `moves: ${r.log.join("; ")}`, `stored: ${stored.join("; ")}`, `said: ${said.join(" | ") || "nothing"}`];
  } finally {
    current = null;
    // What is still held is answered, so that the next run starts quiet.
    r.held.push(...r.late);
    r.late.clear();
    while (r.held.length > 0) r.held.shift()!.go("answer");
    if (r.outage) clearTimeout(r.outage);
    await w.server.control("upgrade", { mode: "accept" });
    // The question, where one is still open, is put away.
    if (await question(w.p).count()) await question(w.p).getByRole("button", { name: "Discard" }).click().catch(() => {});
    await expect.poll(() => w.p.locator('[data-slot="server-connection-indicator"][data-signed-in="true"]').count(), { timeout: 30_000 }).toBe(1);
  }
}

/** The generated runs of one page and role: each sequence, then everything answered, then the invariant. */
export const property = (w: Window, page: RecordPage, maxCommands: number) =>
  fc.asyncProperty(fc.commands(commands, { maxCommands, size: "max" }), async (cmds) => {
    const found = await play(w, page, cmds);
    if (found.length > 0) throw new Error(found.join("\n"));
  });
