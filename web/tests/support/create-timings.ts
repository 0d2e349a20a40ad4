// The timings a create's answer can have, as one table for every record page: answered, late
// past the page's 30 s wait, later than the 5 minutes the page listens, lost with the record
// stored, lost while the server is still storing it, lost without it, lost and stored only after
// the list was read, another user's identical record stored meanwhile (one of the same name too),
// the desk's clock ahead of the server's, and the row closed meanwhile. The rows that turn on who
// stored a record run again against audit entries in the bookkeeping server's own shape, which
// name their author only (no user id). Every row runs as an administrator and as a clerk (who may
// not read the users list). Each ends with exactly the records the user made, counted on the
// server by their author's user id, and each of them listed on the page.
import { AsyncLocalStorage } from "node:async_hooks";
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { authsSoFar, connectedAgain, noteToasts, openSignedIn, receivedSoFar, toast, toastsSoFar } from "../nav/e2e/session";
import { browserSuite, expect, newPage, noticesRead, PAST_WRITE_WAIT_MS, runClockUntil, startServer, suiteOn, type BrowserSuite, type Closable, type TestServer } from "./browser";
import type { Received } from "../../../tests/server/server.mjs";

type Rec = Record<string, unknown>;

export interface CreatePath {
  kind: "BANK_PAYMENT" | "BANK_RECEIPT" | "BANK_DEPOSIT";
  /** e.g. "create_bank_payment" */
  command: string;
  route: string;
  year: number;
  storage?: Record<string, string>;
  /** Opens the add row and fills it with values marked by `tag`; focus stays in a box where Enter saves. */
  fill(p: Page, tag: number): Promise<void>;
  /** Whether a stored record holds the values filled with `tag`. */
  isTagged(r: Rec, tag: number): boolean;
  /** Shown another user's identical record, the user keeps it (when theirs could not be stored
   *  beside it, a PV no. being unique) or creates their own anyway. */
  onMatch: "Keep it" | "Create anyway";
  /** How the user closes the row: Escape then Discard, or the row's own cancel button. */
  closeBy?: "Escape" | "Cancel (Esc)";
}

export const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');

/** New page connections are refused until reconnectPage: a reconnection waits for the test. */
export const holdReconnect = (server: TestServer) => server.control("upgrade", { mode: "refuse" });

/**
 * Lets a page whose connection dropped (held by holdReconnect) connect again, its clock (when the
 * test installed one) run to its next try, and waits until it has and all it set off on
 * reconnecting has reached the server.
 */
export async function reconnectPage(p: Page, server: TestServer, { clock }: { clock: boolean }) {
  const before = authsSoFar(server);
  await server.control("upgrade", { mode: "accept" });
  await connectedAgain(p, server, before, { clock });
}

const LIST_READS: Record<CreatePath["kind"], string> = {
  BANK_PAYMENT: "get_bank_payments",
  BANK_RECEIPT: "get_bank_receipts",
  BANK_DEPOSIT: "get_bank_daily_deposits",
};

// How long after sending a create the page waits before a read of its list may tell it is not stored.
const SERVER_WAIT_MS = 30_000;

/**
 * Runs the page's clock past the server's wait for a create the page sent at `sentAt` (its own
 * `performance.now()`), until the page reads its list again to tell. The read it makes on
 * reconnecting may reach the server after this starts: a read while the page's time is well short
 * of that wait is not the one.
 */
export async function pastStoring(p: Page, server: TestServer, kind: CreatePath["kind"], sentAt: number) {
  const reads = () => server.received({ command: LIST_READS[kind] }).length;
  let before = reads();
  await runClockUntil(p, 30_500, async () => {
    const soFar = reads();
    if ((await p.evaluate(() => performance.now())) < sentAt + SERVER_WAIT_MS - 5_000) {
      before = soFar;
      return false;
    }
    return reads() > before;
  });
}

/** Runs the page's clock past its wait for an answer, until it says it has none yet. */
const pastTheWait = (p: Page) => runClockUntil(p, PAST_WRITE_WAIT_MS, () => toast(p, NO_ANSWER_YET).isVisible());

/** How the server's audit entries name a record's author: by user id and name (this test server's own), or by name only. */
type AuditShape = "full" | "name-only";

/** Who is signed in: an administrator, or a clerk (role USER, who may not read the users list). */
type Who = "Admin" | "Clerk";

interface Run {
  p: Page;
  audit: AuditShape;
  who: Who;
  path: CreatePath;
  suite: BrowserSuite;
  tag: number;
  /** Runs the server's own create handler for a request, as if it came in. */
  realCreate(ctx: unknown): unknown;
  /** New page connections are refused until `reconnect` (a reconnection waits for the test). */
  holdReconnect(): void;
  /** Lets the page connect again (its clock run to its next try) and waits until it has. */
  reconnect(): Promise<void>;
  /** Runs the page's clock past the server's wait for the create, when a read of the list can tell. */
  pastStoring(): Promise<void>;
  /** Waits until the row's create has reached the server, and notes the page's time then. */
  sent(): Promise<Received>;
}

interface Timing {
  timing: string;
  /** Turns on who stored a record: runs again with the author named only. */
  byAuthor?: boolean;
  /** How far the desk's clock runs ahead of the server's (ms). */
  deskAhead?: number;
  /** Adds a user to the server. */
  addsUser?: boolean;
  /** Drives the page; answers what the user ends up having made: their records, others' records, creates sent. */
  drive(run: Run): Promise<{ mine: number; others: number; creates: number }>;
}

const NO_ANSWER_YET = "The server has not answered yet";
const MAY_DOUBLE = "The first one may still be stored: sending it again may do it twice.";
const FOUND_STORED = "It was stored before the connection dropped.";
const NOT_LISTED_YET = "Not in the list yet";
const NOT_SAVED_YET = "Not saved yet";
// What the page never says of a create whose answer was lost: nothing bounds how long the server works.
const NEVER_SAID = /not stored|was not stored|did not store/i;

/** No toast or dialog on the page says the create was not stored. */
async function neverSaidNotStored(p: Page) {
  const shown = await p.locator("[data-sonner-toast], [role=dialog]").allTextContents();
  expect(shown.filter((t) => NEVER_SAID.test(t))).toEqual([]);
}

// The page's connection ends; the record is stored (or not) after that, so neither its answer
// nor its push reaches the page.
const dropThen = (store: boolean, run: Run) => ({
  fn: async (ctx: { conn: { ws: { terminate(): void } } }) => {
    ctx.conn.ws.terminate();
    if (store) await run.realCreate(ctx);
    return null;
  },
});

// The row's create goes out and is lost in a drop, the record stored after it or not, with the
// page kept from connecting again until the test says; answers the create as it was sent.
async function sendLost(run: Run, stored: boolean) {
  const { p, path, suite } = run;
  run.holdReconnect();
  suite.server.script(path.command, dropThen(stored, run), { times: 1 });
  await path.fill(p, run.tag);
  await p.keyboard.press("Enter");
  return run.sent();
}

async function enterTwiceWhileLost(run: Run, stored: boolean) {
  const { p } = run;
  await sendLost(run, stored);
  await toast(p, "Connection closed").waitFor();
  // Saving again before the list has told sends nothing.
  await p.keyboard.press("Enter");
  await run.reconnect();
  await run.pastStoring();
}

// Another user's window stores the very create the page sent (same serial number and values),
// as the server does any create (logged and pushed), while the page's connection is down. Where
// only a name tells and the user may not read who else has it, a record of their own name is theirs.
async function identicalBy(run: Run, who: { name: unknown }, whose: "other" | "unknown" | "mine") {
  const { p, path, suite } = run;
  // The list read on reconnecting may already tell, and the clock run past the server's wait then
  // ends the toast before the test looks.
  await noteToasts(p);
  const sent = await sendLost(run, false);
  const { id: _rowsOwn, ...same } = sent.params.request as Rec;
  await run.realCreate({ server: suite.server, conn: { id: 0, user: who }, id: "other-1", command: path.command, params: { request: same, client_id: "other-window" } });
  await toast(p, "Connection closed").waitFor();
  await run.reconnect();
  await run.pastStoring();
  if (whose === "mine") {
    await expect.poll(async () => (await toastsSoFar(p)).some((t) => t.includes(FOUND_STORED))).toBe(true);
    await inlineRow(p).waitFor({ state: "detached" });
    return { mine: 0, others: 1, creates: 1 };
  }
  const dialog = p.getByRole("dialog").filter({ hasText: "A matching record exists" });
  await dialog.waitFor();
  // Sending again may store it twice: keeping what is stored is the main button, and has the focus.
  await expect.poll(() => p.evaluate(() => document.activeElement?.textContent)).toBe("Keep it");
  const text = (await dialog.textContent()) ?? "";
  expect(text).toContain(`stored by ${String(who.name)}`);
  // The user's own may still be stored: never said not to be, and creating again may double it.
  expect(text).toContain(MAY_DOUBLE);
  if (whose === "other") expect(text).toContain("Yours is not in the list yet.");
  else expect(text).toContain("It cannot be told whether that is you or another user of the same name.");
  await neverSaidNotStored(p);
  expect(await inlineRow(p).count()).toBe(1);
  await dialog.getByRole("button", { name: path.onMatch }).click();
  if (path.onMatch === "Keep it") {
    await inlineRow(p).waitFor({ state: "detached" });
    return { mine: 0, others: 1, creates: 1 };
  }
  await toast(p, "Created").waitFor();
  await inlineRow(p).waitFor({ state: "detached" });
  return { mine: 1, others: 1, creates: 2 };
}

// A create the server holds past the page's wait and the 5 minutes it listens for a late answer:
// the list read then does not hold it, and the row says it may still be stored.
async function unansweredPastListening(run: Run) {
  const { p, path, suite } = run;
  const held = heldStore(run, { drop: false });
  await path.fill(p, run.tag);
  await p.keyboard.press("Enter");
  await suite.server.waitForCommand(path.command);
  await pastTheWait(p);
  await toast(p, NO_ANSWER_YET).waitFor();
  await p.clock.runFor(5 * 60_000);
  // Saving again is the user's choice, told that it may double.
  await toast(p, MAY_DOUBLE).waitFor();
  return held;
}

// Closes the row the way the path's page does.
async function closeRow(p: Page, path: CreatePath) {
  if (path.closeBy === "Cancel (Esc)") await inlineRow(p).getByRole("button", { name: "Cancel (Esc)" }).click();
  else {
    await inlineRow(p).locator('input[data-field="amount"]').press("Escape");
    await p.getByRole("dialog").filter({ hasText: "Unsaved Changes" }).getByRole("button", { name: "Discard" }).click();
  }
  await inlineRow(p).waitFor({ state: "detached" });
}

// The row's create is lost in a drop (the record stored or not), then the row is closed and the
// page is connected again, past the time the server could still be storing it; answers the create sent.
async function closedWhileLost(run: Run, stored: boolean) {
  const { p, path } = run;
  const sent = await sendLost(run, stored);
  await toast(p, "Connection closed").waitFor();
  await closeRow(p, path);
  await run.reconnect();
  await run.pastStoring();
  return sent;
}

// A create the server holds: it stores it (and pushes it), or gives it up, only once the test says.
function heldStore(run: Run, { drop }: { drop: boolean }) {
  let end!: (store: boolean) => void;
  const ended = new Promise<boolean>((r) => (end = r));
  run.suite.server.script(
    run.path.command,
    {
      fn: async (ctx: { conn: { ws: { terminate(): void } } }) => {
        if (drop) ctx.conn.ws.terminate();
        if (!(await ended)) throw new Error("The server gave up on it");
        return run.realCreate(ctx);
      },
    },
    { times: 1 },
  );
  return { store: () => end(true), giveUp: () => end(false) };
}

// The row's create is lost in a drop while the server holds it, and the page connects again;
// answers what makes the server store it.
async function lostWhileStoring(run: Run): Promise<() => void> {
  const { p, path } = run;
  run.holdReconnect();
  const { store } = heldStore(run, { drop: true });
  await path.fill(p, run.tag);
  await p.keyboard.press("Enter");
  await run.sent();
  await toast(p, "Connection closed").waitFor();
  await run.reconnect();
  return store;
}

// The create is lost with the record stored: the list read as soon as the connection is back
// holds it, and the row takes it, with no wait for the server's own wait to pass. Each record's
// log is read once after the reconnection (the new record's also for who stored it).
async function takenWhenStored(run: Run) {
  const { p, suite } = run;
  const logReads = () => suite.server.received({ command: "get_audit_logs" }).map((r) => String(r.params.entityId));
  await sendLost(run, true);
  await toast(p, "Connection closed").waitFor();
  // Saving again before the list has told sends nothing.
  await p.keyboard.press("Enter");
  const before = logReads().length;
  await run.reconnect();
  await toast(p, FOUND_STORED).waitFor({ timeout: 10_000 });
  await inlineRow(p).waitFor({ state: "detached" });
  await receivedSoFar(suite.server);
  const created = (suite.server.recordStore.list(run.path.kind, run.path.year) as Rec[]).find((r) => run.path.isTagged(r, run.tag))!;
  const reads = logReads().slice(before);
  const counts = new Map<string, number>();
  for (const id of reads) counts.set(id, (counts.get(id) ?? 0) + 1);
  for (const [id, n] of counts) expect(n, `reads of record ${id}'s log`).toBeLessThanOrEqual(id === String(created.id) ? 2 : 1);
  return { mine: 1, others: 0, creates: 1 };
}

export const TIMINGS: Timing[] = [
  {
    timing: "answered",
    drive: async ({ p, path, tag }) => {
      await path.fill(p, tag);
      await p.keyboard.press("Enter");
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "late past the page's 30 s wait: the row waits, Enter sends nothing, the late answer settles it",
    drive: async ({ p, path, suite, tag, realCreate }) => {
      let answer!: () => void;
      const answered = new Promise<void>((r) => (answer = r));
      suite.server.script(path.command, { fn: async (ctx: unknown) => (await answered, realCreate(ctx)) }, { times: 1 });
      await path.fill(p, tag);
      await p.keyboard.press("Enter");
      await suite.server.waitForCommand(path.command);
      await pastTheWait(p);
      await toast(p, NO_ANSWER_YET).waitFor();
      expect(await inlineRow(p).count()).toBe(1);
      await p.keyboard.press("Enter");
      await p.getByRole("button", { name: "Save (Enter)" }).click();
      await receivedSoFar(suite.server);
      expect(suite.server.received({ command: path.command })).toHaveLength(1);
      answer();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      await toast(p, NO_ANSWER_YET).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "no answer on a live connection, the record pushed at once: the push settles the row, never told unanswered",
    drive: async ({ p, path, suite, tag }) => {
      suite.server.script(path.command, { swallow: true }, { times: 1 });
      await path.fill(p, tag);
      await p.keyboard.press("Enter");
      await suite.server.waitForCommand(path.command);
      // Received is not yet stored: the server stores it as it handles the command.
      const find = () => (suite.server.recordStore.list(path.kind, path.year) as Rec[]).find((r) => path.isTagged(r, tag));
      await expect.poll(find).toBeTruthy();
      const stored = find()!;
      // Listed by its push, while its answer never comes.
      await p.locator(`tbody tr[data-row-id="${String(stored.id)}"]`).waitFor();
      await toast(p, "Created").waitFor({ timeout: 10_000 });
      await inlineRow(p).waitFor({ state: "detached" });
      // The page's wait for the answer runs out: nothing more is said of it.
      await p.clock.runFor(PAST_WRITE_WAIT_MS);
      await receivedSoFar(suite.server);
      expect(await toast(p, NO_ANSWER_YET).count()).toBe(0);
      await neverSaidNotStored(p);
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "Enter while the connection is down: told the record is not saved yet; Add Record opens a new row, and the create goes once when the connection is back",
    drive: async (run) => {
      const { p, path, suite, tag } = run;
      await path.fill(p, tag);
      run.holdReconnect();
      await suite.server.control("drop", {});
      await expect.poll(() => p.locator('[data-slot="server-connection-indicator"]').getAttribute("data-state")).not.toBe("connected");
      await p.keyboard.press("Enter");
      const told = toast(p, NOT_SAVED_YET);
      await told.waitFor();
      // Named by its serial number.
      expect(await told.textContent()).toMatch(/SL \d+/);
      expect(await told.textContent()).toContain("is not saved yet: the connection is down");
      // The next record from the pile: a new row in its place.
      const held = await inlineRow(p).elementHandle();
      await p.getByRole("button", { name: "Add Record" }).click();
      await expect.poll(() => held!.evaluate((row) => row.isConnected)).toBe(false);
      await inlineRow(p).waitFor();
      expect(await inlineRow(p).getAttribute("data-row-id")).toBe("new");
      expect(suite.server.received({ command: path.command })).toHaveLength(0);
      await run.reconnect();
      await expect.poll(() => (suite.server.recordStore.list(path.kind, path.year) as Rec[]).filter((r) => path.isTagged(r, tag)).length).toBe(1);
      await told.waitFor({ state: "detached" });
      // Its row gone, the record is named as it is told created.
      await toast(p, "Created: SL ").waitFor();
      await inlineRow(p).getByRole("button", { name: "Cancel (Esc)" }).click();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "lost with the record stored: the list read again holds it, and the row takes it",
    byAuthor: true,
    drive: takenWhenStored,
  },
  {
    timing: "lost without it: the row says it is not in the list yet, saving sends nothing, and Save again, told it may double, creates it",
    drive: async (run) => {
      const { p, path, suite } = run;
      await enterTwiceWhileLost(run, false);
      await toast(p, NOT_LISTED_YET).filter({ hasText: MAY_DOUBLE }).waitFor();
      await neverSaidNotStored(p);
      await p.getByRole("button", { name: "Save (Enter)" }).click();
      await receivedSoFar(suite.server);
      expect(suite.server.received({ command: path.command })).toHaveLength(1);
      await toast(p, MAY_DOUBLE).getByRole("button", { name: "Save again" }).click();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 2 };
    },
  },
  {
    timing: "lost, and stored only after the list was read: the row said it is not in the list yet, and the server's push settles it",
    drive: async (run) => {
      const { p } = run;
      const store = await lostWhileStoring(run);
      await run.pastStoring();
      await toast(p, NOT_LISTED_YET).filter({ hasText: MAY_DOUBLE }).waitFor();
      await neverSaidNotStored(p);
      store();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "another user's identical record stored meanwhile: shown, never taken as the row's own",
    byAuthor: true,
    drive: (run) => identicalBy(run, [...run.suite.server.users.values()].find((u) => u.name !== run.who)!, "other"),
  },
  {
    timing:
      "another user of the same name stored the identical record meanwhile: told by user id where given, else by the users list where the user may read it (said that it cannot be told), else taken as the user's",
    byAuthor: true,
    addsUser: true,
    drive: (run) =>
      identicalBy(
        run,
        run.suite.server.addUser({ name: run.who, pin: "4321", role: run.who === "Admin" ? "ADMIN" : "USER" }) as { name: string },
        run.audit === "full" ? "other" : run.who === "Admin" ? "unknown" : "mine",
      ),
  },
  {
    timing: "lost while the server is still storing it: no list read decides before the server can be done, and its push settles the row",
    byAuthor: true,
    drive: async (run) => {
      const { p, suite } = run;
      const store = await lostWhileStoring(run);
      // Whatever the page set off on reconnecting has reached the server before the store ends.
      await receivedSoFar(suite.server);
      store();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      await run.pastStoring();
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "answered later than the 5 minutes the page listens: the list not holding it is not taken as certain, and its push settles the row",
    drive: async (run) => {
      const { p, path, suite } = run;
      const { store } = await unansweredPastListening(run);
      expect(await inlineRow(p).count()).toBe(1);
      await p.keyboard.press("Enter");
      await receivedSoFar(suite.server);
      expect(suite.server.received({ command: path.command })).toHaveLength(1);
      store();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      return { mine: 1, others: 0, creates: 1 };
    },
  },
  {
    timing: "saved again by the user when no answer came in the 5 minutes the page listens: told it may double first, and the one save goes out",
    drive: async (run) => {
      const { p } = run;
      const { giveUp } = await unansweredPastListening(run);
      await toast(p, MAY_DOUBLE).getByRole("button", { name: "Save again" }).click();
      await toast(p, "Created").waitFor();
      await inlineRow(p).waitFor({ state: "detached" });
      // The first create is given up for good, so that the count is of the save the user chose.
      giveUp();
      return { mine: 1, others: 0, creates: 2 };
    },
  },
  {
    timing: "lost with the record stored, the desk's clock an hour ahead of the server's: still the user's own",
    deskAhead: 3_600_000,
    drive: takenWhenStored,
  },
  {
    timing: "the row closed meanwhile and nothing stored: a toast names the record entered, not in the list yet",
    drive: async (run) => {
      const sent = await closedWhileLost(run, false);
      await toast(run.p, NOT_LISTED_YET).filter({ hasText: `SL ${String((sent.params.request as Rec).slNo)}` }).filter({ hasText: MAY_DOUBLE }).waitFor();
      await neverSaidNotStored(run.p);
      return { mine: 0, others: 0, creates: 1 };
    },
  },
  {
    timing: "the row closed meanwhile: the page still reads its list, and the stored record is listed",
    byAuthor: true,
    drive: async (run) => {
      const { p, path, suite } = run;
      // Told as the list is read on reconnecting: the clock run after it may end the toast first.
      await noteToasts(p);
      await closedWhileLost(run, true);
      // Its answer and push were lost: only the list read again brings it.
      const stored = async () => ((await suite.server.control("records", { kind: path.kind, year: path.year })) as Rec[]).find((r) => path.isTagged(r, run.tag));
      const record = await stored();
      expect(record).toBeDefined();
      await p.locator(`tbody tr[data-row-id="${String(record!.id)}"]`).waitFor();
      await expect.poll(async () => (await toastsSoFar(p)).some((t) => t.includes("A record you entered was stored"))).toBe(true);
      return { mine: 1, others: 0, creates: 1 };
    },
  },
];

// Every row as this test server names authors, and the rows that turn on who stored a record
// again with audit entries that name the author only, as the bookkeeping server's do; each as an
// administrator and as a clerk.
const SHAPES: (Timing & { audit: AuditShape })[] = [
  ...TIMINGS.map((t) => ({ ...t, audit: "full" as const })),
  ...TIMINGS.filter((t) => t.byAuthor).map((t) => ({ ...t, audit: "name-only" as const, timing: `${t.timing} (the author named only)` })),
];
type Row = Timing & { audit: AuditShape; who: Who; tag: number };
const ROWS: Row[] = (["Admin", "Clerk"] as const)
  .flatMap((who) => SHAPES.map((t) => ({ ...t, who, timing: `${who === "Admin" ? "an administrator" : "a clerk"}: ${t.timing}` })))
  .map((t, i) => ({ ...t, tag: i + 1 }));

// A signed-in page costs seconds of processor time to open: the rows of one user, audit shape and
// desk clock run one after another in one page (its clock installed), the rows of other pages
// beside them. A row that adds a user of the same name runs last, so that no later row of the
// page meets two users of its name.
interface Group {
  who: Who;
  audit: AuditShape;
  deskAhead?: number;
  rows: Row[];
}
const GROUPS: Group[] = [];
for (const row of ROWS) {
  let group = GROUPS.find((g) => g.who === row.who && g.audit === row.audit && g.deskAhead === row.deskAhead);
  if (!group) GROUPS.push((group = { who: row.who, audit: row.audit, deskAhead: row.deskAhead, rows: [] }));
  group.rows.push(row);
}
for (const g of GROUPS) g.rows.sort((a, b) => Number(!!a.addsUser) - Number(!!b.addsUser));

const groupName = (g: Group) =>
  `one page ${g.who === "Admin" ? "as an administrator" : "as a clerk"}, the author ${g.audit === "full" ? "named with a user id" : "named only"}${g.deskAhead ? ", the desk's clock ahead" : ""}`;

/** A group's page and the test server it is signed in to; `broken` once a row failed in it. */
export interface Slot {
  server: TestServer;
  ends: Closable[];
  p?: Page;
  broken: boolean;
}

export async function closeSlot(slot: Slot | undefined) {
  if (!slot) return;
  for (const end of slot.ends.splice(0)) await end.close().catch(() => {});
  await slot.server.close();
}

/** The suite of a create timing table: the file's browser and site, and the server of the row's page. */
export interface TimingSuite extends BrowserSuite {
  /** Runs `fn` with `slot`'s server as the suite's server, and pages opened kept with the slot. */
  within<T>(slot: Slot, fn: () => Promise<T>): Promise<T>;
}

export function timingSuite(): TimingSuite {
  const base = browserSuite();
  const here = new AsyncLocalStorage<Slot>();
  const slot = () => {
    const s = here.getStore();
    if (!s) throw new Error("no page of the table is running here");
    return s;
  };
  const suite = suiteOn(
    base,
    () => slot().server,
    async (double, options) => {
      const own = slot();
      const { page, end } = await newPage(base.browser, double, options);
      own.ends.push(end);
      return page;
    },
  ) as TimingSuite;
  suite.within = (s, fn) => here.run(s, fn);
  return suite;
}

async function newSlot(): Promise<Slot> {
  const server = noticesRead(await startServer({ seed: true }));
  return { server, ends: [], broken: false };
}

// Takes the page as the last row left it to a row's start: the server's scripts, log and modes back
// to normal, no row open, the connection signed in and every toast gone. Answers whether it could.
export async function tidy(slot: Slot): Promise<boolean> {
  const p = slot.p!;
  try {
    await slot.server.control("reset");
    await inlineRow(p).waitFor({ state: "detached", timeout: 5_000 });
    await p.locator('[data-slot="server-connection-indicator"][data-signed-in="true"]').waitFor({ timeout: 5_000 });
    return await closeToasts(p);
  } catch {
    return false;
  }
}

/** The table of answer timings for one create path. */
export function createTimingTable(suite: TimingSuite, path: CreatePath) {
  for (const group of GROUPS) {
    describe.concurrent(groupName(group), () => {
      let slot: Slot | undefined;
      afterAll(() => closeSlot(slot));
      // A row that failed may have left the page anywhere: the next row starts on a new one.
      const ready = async (): Promise<Slot> => {
        if (slot && !slot.broken && slot.p && (await tidy(slot))) return slot;
        await closeSlot(slot);
        const fresh = (slot = await newSlot());
        if (group.audit === "name-only") await fresh.server.control("audit-shape", { shape: "name-only" });
        fresh.p = await suite.within(fresh, async () => {
          const deskClock = group.deskAhead ? { time: Date.now() + group.deskAhead } : true;
          const p = await openSignedIn(suite, group.who, path.route, { width: 1600, timezoneId: "America/New_York", storage: path.storage, clock: deskClock });
          await p.getByRole("button", { name: "Add Record" }).waitFor();
          return p;
        });
        return fresh;
      };
      for (const row of group.rows) {
        it.sequential(row.timing, { retry: 0, timeout: 120_000 }, async ({ onTestFailed }) => {
          let own: Slot | undefined;
          onTestFailed(() => void (own && (own.broken = true)));
          own = await ready();
          if (group.audit === "name-only") await own.server.control("audit-shape", { shape: "name-only" });
          await suite.within(own, () => runRow(suite, path, own!.p!, row));
        });
      }
    });
  }
}

async function runRow(suite: BrowserSuite, path: CreatePath, p: Page, { drive, tag, audit, who }: Row) {
  const real = suite.server.commands.get(path.command)!.handler as (ctx: unknown) => unknown;
  // The page's time once the create reached the server: no later than the page's own count of its wait starts.
  let sentAt = 0;
  const run: Run = {
    p,
    audit,
    who,
    path,
    suite,
    tag,
    realCreate: (ctx) => real(ctx),
    holdReconnect: () => void holdReconnect(suite.server),
    reconnect: () => reconnectPage(p, suite.server, { clock: true }),
    pastStoring: () => pastStoring(p, suite.server, path.kind, sentAt),
    sent: async () => {
      const [sent] = await suite.server.waitForCommand(path.command);
      sentAt = await p.evaluate(() => performance.now());
      return sent;
    },
  };
  // The signed-in user, before any other of the same name is added.
  const me = [...suite.server.users.values()].find((u) => u.name === who)!;
  const want = await drive(run);

  const records = (await suite.server.control("records", { kind: path.kind, year: path.year })) as Rec[];
  const tagged = records.filter((r) => path.isTagged(r, tag));
  // Counted by author's user id, as the server logged each create: names may repeat.
  const authorOf = (r: Rec) => (suite.server as unknown as { auditLog: Rec[] }).auditLog.find((e) => e.action === "CREATE" && String(e.entityId) === String(r.id))?.userId;
  expect(tagged.filter((r) => authorOf(r) === me.id)).toHaveLength(want.mine);
  expect(tagged.filter((r) => authorOf(r) !== me.id)).toHaveLength(want.others);
  // The server's log was cleared as the row started: these are the row's own creates.
  expect(suite.server.received({ command: path.command })).toHaveLength(want.creates);
  // Every one of them is listed on the page.
  for (const r of tagged) await expect.poll(() => p.locator(`tbody tr[data-row-id="${String(r.id)}"]`).count()).toBe(1);
}

/** Closes every toast on the page; answers whether none is left. */
export async function closeToasts(p: Page): Promise<boolean> {
  // Clicked in the page, so that the mouse stays off the toasts (hovered, they stay).
  for (let i = 0; i < 5 && (await p.locator("[data-sonner-toast]").count()) > 0; i++) {
    await p.evaluate(() => document.querySelectorAll<HTMLElement>("[data-sonner-toast] [data-close-button]").forEach((b) => b.click()));
    await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 2_000 }).catch(() => {});
  }
  return (await p.locator("[data-sonner-toast]").count()) === 0;
}
