// Writes whose answer comes late, or never, in Chromium against the seeded test server, as a
// user meets them: a held Ctrl+Z, an undo answered after the wait or lost in a drop, a reminder
// rule, an auto add and a delete, and every kind of write lost in a drop and done only after the
// page read what it changes. Each ends with what the server stored counted: one press is one
// write, and nothing the server did is shown as failed or undone twice.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { UNDO_NOTE, UNSEEN_WRITES, type UnseenWrite } from "@/lib/writes/not-seen-yet";
import { UNDO_NOT_AGAIN } from "@/lib/api/write-rules";

import { newDouble, noticesRead, saveShot, shotsDir, startServer, type NativeDouble } from "../../support/browser";
import { goTo, pageRows } from "../../support/activity-rows";
import { authsSoFar, connectedAgain, noteToasts, receivedSoFar, signIn, toast, toastsSoFar } from "../../nav/e2e/session";
import { closeToasts, inlineRow, timingSuite } from "../../support/create-timings";
import { deleteFromRowMenu } from "../../support/record-rows";
import { paymentCreate } from "../../support/payment-create";

const suite = timingSuite();
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const server = () => suite.server as any;
const received = (command: string) => suite.server.received({ command });
const YEAR = new Date().getFullYear();
const SLOW = 120_000;
const SHOTS = shotsDir("velk-write-shots");
// Past the page connection's wait for an answer, and past the time after which the server can
// no longer be storing a write (a read made then settles it).
const PAST_THE_WAIT_MS = 31_000;
const NOT_ANSWERED = "The server has not answered yet";

type Ctx = { conn: { ws: { terminate(): void } } };
const handler = (command: string) => server().commands.get(command).handler as (ctx: unknown) => unknown;

// The command's answer waits for `release`; with `drop`, the page's connection ends first. With
// `store`, the server carries it out at once (else only when released; never with store false and drop).
function held(command: string, { drop = false, store = "late" as "now" | "late" | "never" } = {}) {
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  // Taken here, in the test: the script runs in the server's own context, where no test is known.
  const real = handler(command);
  server().script(command, {
    fn: async (ctx: Ctx) => {
      if (drop) ctx.conn.ws.terminate();
      const result = store === "now" ? await real(ctx) : undefined;
      await gate;
      if (store === "late") return real(ctx);
      return result ?? null;
    },
  }, { times: 1 });
  return release;
}

// The window's native double, whose log lines outlast the toasts a moved clock dismisses.
const doubles = new WeakMap<Page, NativeDouble>();
const logged = (p: Page, text: string) => doubles.get(p)!.calls.some((c) => c.cmd === "log_message" && String(c.args.message).includes(text));

async function signedInWindow(path: string, clock: boolean): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600 });
  doubles.set(p, double);
  if (clock) await p.clock.install();
  await signIn(p, suite.site.url, "Admin", path);
  return p;
}

// A signed-in page costs seconds of processor time: the rows run one after another in a few pages,
// each on a seeded server of its own, reset between rows. The row without a fake clock has a page
// of its own; the table of writes not seen yet has its own page and books, as its auto add takes
// the same statement lines as the auto add row's.
const seeded = async () => noticesRead(await startServer({ seed: true }));
const ownClock = pageRows(suite, { server: seeded, open: () => signedInWindow("/dashboard", false) });
const fakeClock = pageRows(suite, { server: seeded, open: () => signedInWindow("/dashboard", true) });
const unseenTable = pageRows(suite, { server: seeded, open: () => signedInWindow("/bank-payments", true) });

/**
 * The row's page at `path`, its log of native calls from now on only the row's. The page was open
 * while the row made what it acts on: it has taken in the server's pushes of it first, as a page
 * opened after them would have read it, and shows no toast of them.
 */
async function signedIn(p: Page, path: string): Promise<Page> {
  await receivedSoFar(suite.server);
  if (!(await closeToasts(p))) throw new Error("a toast stays on the page");
  doubles.get(p)!.calls.length = 0;
  return goTo(p, suite.site.url, path);
}

const admin = () => [...suite.server.users.values()].find((u) => u.name === "Admin");
// Payments the Admin made one by one (each its own action to undo), as another of their windows would.
async function paymentsByAdmin(count: number): Promise<string[]> {
  const ids: string[] = [];
  for (let i = 0; i < count; i++) {
    const rec = (await handler("create_bank_payment")({
      server: suite.server, conn: { id: 0, user: admin() }, id: `w-${i}`, command: "create_bank_payment",
      params: { request: { year: YEAR, slNo: String(7000 + i), paymentType: "TT", amount: 100 + i, favoredTo: "Held Key LLC", pvDate: `${YEAR}-01-10T00:00:00.000Z` }, client_id: "other-window" },
    })) as { id: unknown };
    ids.push(String(rec.id));
  }
  return ids;
}
const paymentsNow = () => (suite.server.recordStore.list("BANK_PAYMENT", YEAR) as { id: unknown }[]).map((r) => String(r.id));
const countStored = (ids: string[]) => ids.filter((id) => paymentsNow().includes(id)).length;

describe("undo and redo keys", () => {
  it("a held Ctrl+Z undoes one action: the key's repeats send nothing", { retry: 0, timeout: SLOW }, () => ownClock.run(async (page) => {
    const ids = await paymentsByAdmin(8);
    const p = await signedIn(page, "/dashboard");
    await p.keyboard.down("Control");
    await p.keyboard.down("z");
    await toast(p, "Undid Payment create").waitFor();
    // The keyboard's auto-repeat: more keydowns of the same key, marked as repeats.
    for (let i = 0; i < 8; i++) await p.keyboard.down("z");
    await p.keyboard.up("z");
    // A press after the repeats: whatever they sent is at the server once its redo is answered.
    await p.keyboard.press("Shift+Z");
    await toast(p, "Redid Payment create").waitFor();
    await p.keyboard.up("Control");
    await receivedSoFar(suite.server);
    expect(received("undo_last_action")).toHaveLength(1);
    expect(countStored(ids)).toBe(8);
  }));

  it.each([
    {
      how: "answered after the wait, done only then: the late answer settles it",
      drop: false,
      store: "late" as const,
      settle: async (_p: Page, release: () => void) => release(),
    },
    {
      how: "lost in a drop once done: the undoable actions read once the server is done settle it",
      drop: true,
      store: "now" as const,
      settle: async (p: Page) => p.clock.runFor(PAST_THE_WAIT_MS),
    },
  ])("an undo $how; meanwhile Ctrl+Z sends nothing and says so", { retry: 0, timeout: SLOW }, ({ drop, store, settle }) => fakeClock.run(async () => {
    const [id] = await paymentsByAdmin(1);
    await handler("delete_bank_payment")({ server: suite.server, conn: { id: 0, user: admin() }, id: "w-del", command: "delete_bank_payment", params: { id: Number(id), client_id: "other-window" } });
    expect(countStored([id])).toBe(0);
    // A window opened after the delete, as the Ctrl+Z rows always were: the table's page is left
    // as it is for the rows after.
    const p = await signedInWindow("/dashboard", true);
    // The server restores the payment now or only when it answers; its answer is held or lost.
    const release = held("undo_last_action", { drop, store });
    const auths = authsSoFar(suite.server);
    await p.keyboard.press("Control+z");
    await suite.server.waitForCommand("undo_last_action");
    if (!drop) await p.clock.runFor(PAST_THE_WAIT_MS);
    await toast(p, NOT_ANSWERED).waitFor();
    expect(countStored([id])).toBe(store === "now" ? 1 : 0);
    // Connected again after the drop (the page's clock runs the reconnection's wait).
    if (drop) await connectedAgain(p, suite.server, auths);
    // A second Ctrl+Z while it is unknown would undo the payment's create: the write path holds it
    // before its check reads anything. Sent again it would not repeat this undo but undo the create
    // before it: it is never offered.
    const reads = received("get_undoable_actions").length;
    await p.keyboard.press("Control+z");
    await toast(p, UNDO_NOT_AGAIN).waitFor();
    await receivedSoFar(suite.server);
    expect(received("undo_last_action")).toHaveLength(1);
    expect(received("get_undoable_actions")).toHaveLength(reads);
    expect(await p.getByRole("button", { name: "Allow sending again" }).count()).toBe(0);
    await settle(p, release);
    await expect.poll(() => logged(p, '[GlobalUndoRedo] Undid: {"entityType":"BANK_PAYMENT","action":"DELETE"')).toBe(true);
    expect(received("undo_last_action")).toHaveLength(1);
    expect(countStored([id])).toBe(1);
    release();
  }));
});

describe("an undo from a view", () => {
  it("a feed row's undo lost in a drop once done is settled by a read of its record's log; the next undo is not held", { retry: 0, timeout: SLOW }, () => fakeClock.run(async (page) => {
    const [id] = await paymentsByAdmin(1);
    await handler("update_bank_payment")({ server: suite.server, conn: { id: 0, user: admin() }, id: "w-upd", command: "update_bank_payment", params: { id: Number(id), request: { amount: 777 }, client_id: "other-window" } });
    const update = suite.server.auditLog.find((e) => e.action === "UPDATE" && String(e.entityId) === id)!;
    const p = await signedIn(page, "/dashboard");
    await p.locator('[data-slot="activity-button"]').click();
    const row = p.locator(`[data-slot="activity-sheet"] [data-slot="activity-row"][data-id="${String(update.id)}"]`);
    await row.waitFor();
    // The server undoes it at once; its answer is lost with the connection.
    const release = held("undo_action", { drop: true, store: "now" });
    const auths = authsSoFar(suite.server);
    await row.hover();
    await row.locator('[data-slot="row-undo"]').click();
    await suite.server.waitForCommand("undo_action");
    await toast(p, NOT_ANSWERED).waitFor();
    await connectedAgain(p, suite.server, auths);
    await p.clock.runFor(PAST_THE_WAIT_MS);
    // The record's log, read again, shows the change undone: the undo is settled as done.
    await toast(p, "Done after all").waitFor();
    // The next undo goes out: nothing is held behind the lost one.
    await p.keyboard.press("Control+z");
    await expect.poll(() => received("undo_last_action").length).toBe(1);
    expect(received("undo_action")).toHaveLength(1);
    release();
  }));
});

describe("reminder rules", () => {
  const editor = (p: Page) => p.locator('[data-slot="reminder-editor"]');
  const rules = (name: string) => (server().reminders.configs as { name: string }[]).filter((c) => c.name === name);

  it.each([
    { how: "stored after the drop: the list read later holds it, and the editor closes", store: true },
    { how: "not stored: the user may send it again, told it may double", store: false },
  ])("a create lost in a drop, $how", { retry: 0, timeout: SLOW }, ({ store }) => fakeClock.run(async (page) => {
    const p = await signedIn(page, "/admin/reminders");
    await p.locator('[data-slot="reminder-card"]').first().waitFor();
    const name = `Lost rule ${store}`;
    const release = held("create_reminder_config", { drop: true, store: store ? "late" : "never" });
    await p.getByRole("button", { name: "New Reminder" }).click();
    await p.locator("#reminder-name").fill(name);
    await p.locator("#reminder-message").fill("Enter the deposits.");
    const create = editor(p).getByRole("button", { name: "Create Reminder" });
    const auths = authsSoFar(suite.server);
    await create.click();
    await toast(p, NOT_ANSWERED).waitFor();
    await editor(p).getByText(NOT_ANSWERED).waitFor();
    expect(await create.isDisabled()).toBe(true);
    await saveShot(p, SHOTS, `reminder-unanswered-${store}.png`);
    release();
    if (store) await expect.poll(() => rules(name).length).toBe(1);
    await connectedAgain(p, suite.server, auths);
    await p.clock.runFor(PAST_THE_WAIT_MS);
    if (store) {
      await editor(p).waitFor({ state: "detached" });
      await p.locator('[data-slot="reminder-card"]', { hasText: name }).waitFor();
    } else {
      await expect.poll(() => create.isDisabled()).toBe(false);
      await create.click();
      await toast(p, "Reminder created").waitFor();
    }
    expect(rules(name)).toHaveLength(1);
    expect(received("create_reminder_config")).toHaveLength(store ? 1 : 2);
  }));
});

describe("auto add", () => {
  it("a confirm answered after the wait is not a failure: Add stays off until the late answer", { retry: 0, timeout: SLOW }, () => fakeClock.run(async (page) => {
    const p = await signedIn(page, "/bank-payments");
    await p.locator("tbody tr[data-row-id]").first().waitFor();
    await p.getByRole("button", { name: "Auto add" }).click();
    const dialog = p.locator('[data-slot="auto-add-dialog"]');
    await dialog.locator('[data-slot="auto-add-add"] tbody tr').first().waitFor();
    const before = paymentsNow().length;
    const release = held("confirm_auto_add");
    const add = dialog.getByRole("button", { name: /^Add selected/ });
    await add.click();
    await suite.server.waitForCommand("confirm_auto_add");
    await p.clock.runFor(PAST_THE_WAIT_MS);
    await toast(p, NOT_ANSWERED).waitFor();
    expect(await toast(p, "Could not add entries").count()).toBe(0);
    await expect.poll(() => add.isDisabled()).toBe(true);
    await saveShot(p, SHOTS, "auto-add-unanswered.png");
    release();
    await toast(p, "Added ").waitFor();
    await dialog.waitFor({ state: "detached" });
    expect(received("confirm_auto_add")).toHaveLength(1);
    const added = (received("confirm_auto_add")[0].params.adds as unknown[]).length;
    expect(paymentsNow().length).toBeLessThanOrEqual(before + added);
    expect(paymentsNow().length).toBeGreaterThan(before);
  }));
});

describe("deletes", () => {
  const rowOf = (p: Page, id: string) => p.locator(`tbody tr[data-row-id="${id}"]`);

  it.each([
    { how: "a single delete", batch: false },
    { how: "a batch delete", batch: true },
  ])("$how lost in a drop after the server deleted: the records stay out of the list", { retry: 0, timeout: SLOW }, ({ batch }) => fakeClock.run(async (page) => {
    const ids = await paymentsByAdmin(2);
    const p = await signedIn(page, "/bank-payments");
    for (const id of ids) await rowOf(p, id).waitFor();
    const command = batch ? "delete_bank_payments_batch" : "delete_bank_payment";
    held(command, { drop: true, store: "now" });
    const auths = authsSoFar(suite.server);
    if (batch) {
      for (const id of ids) await rowOf(p, id).getByLabel("Select row").check();
      await p.getByRole("button", { name: "Delete Selected" }).click();
      await p.getByRole("button", { name: "Delete 2" }).click();
    } else {
      await deleteFromRowMenu(p, ids[0]);
    }
    await toast(p, NOT_ANSWERED).waitFor();
    const gone = batch ? ids : [ids[0]];
    expect(countStored(gone)).toBe(0);
    for (const id of gone) expect(await rowOf(p, id).count()).toBe(0);
    await connectedAgain(p, suite.server, auths);
    const reads = received("get_bank_payments").length;
    await p.clock.runFor(PAST_THE_WAIT_MS);
    // The list read once the server is done settles it: the records stay out.
    await expect.poll(() => received("get_bank_payments").length).toBeGreaterThan(reads);
    await receivedSoFar(suite.server);
    for (const id of gone) expect(await rowOf(p, id).count()).toBe(0);
    expect(received(command)).toHaveLength(1);
  }));
});

describe("users", () => {
  it("a user create lost in a drop and stored after it is listed once the list is read, never told as a PIN in use", { retry: 0, timeout: SLOW }, () => fakeClock.run(async (page) => {
    const p = await signedIn(page, "/admin/users");
    await p.getByRole("button", { name: "Add user" }).click();
    const form = p.locator('[data-slot="new-user-form"]');
    await form.getByPlaceholder("User Name").fill("Lost Clerk");
    await form.getByPlaceholder("4-Digit PIN").fill("8642");
    const release = held("create_user", { drop: true });
    const auths = authsSoFar(suite.server);
    await form.getByRole("button", { name: "Save" }).click();
    await toast(p, NOT_ANSWERED).waitFor();
    expect(await form.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    release();
    const named = () => [...suite.server.users.values()].filter((u) => u.name === "Lost Clerk").length;
    await expect.poll(named).toBe(1);
    await connectedAgain(p, suite.server, auths);
    await p.clock.runFor(PAST_THE_WAIT_MS);
    await p.getByText("Lost Clerk").first().waitFor();
    await form.waitFor({ state: "detached" });
    expect(await toast(p, "PIN already in use").count()).toBe(0);
    expect(received("create_user")).toHaveLength(1);
    expect(named()).toBe(1);
  }));
});

describe("a write lost in a drop and done only after the page read what it changes", () => {
  const MAY_DOUBLE = "The first one may still be stored: sending it again may do it twice.";
  // A delete done twice deletes nothing more: its note says only that it may still happen.
  const DELETE_NOTE = "The server still lists it, but it may still delete it: the list follows when it does.";
  // Nothing bounds how long the server works: the read proves nothing, and the page never says otherwise.
  const NEVER_SAID = /not stored|was not stored|not undone(?! yet)|not redone(?! yet)|not deleted(?! yet)|could not (add|delete)|did not do it/i;
  const payment = paymentCreate(suite, YEAR);
  const TAG = 90;
  const rowOf = (p: Page, id: unknown) => p.locator(`tbody tr[data-row-id="${String(id)}"]`);
  const tagged = () => (suite.server.recordStore.list("BANK_PAYMENT", YEAR) as Record<string, unknown>[]).filter((r) => payment.isTagged(r, TAG));
  // The records made by each batch of creates the server holds, but for the batches named in `before`.
  const batchesOfCreates = (before = "") => {
    const batches = new Map<string, unknown[]>();
    for (const e of suite.server.auditLog) {
      const batch = String(e.batchId ?? "");
      if (e.action === "CREATE" && batch && !before.split(" ").includes(batch)) batches.set(batch, [...(batches.get(batch) ?? []), e.entityId]);
    }
    return batches;
  };
  const undoneByOtherWindow = (command: string, id: string) =>
    handler(command)({ server: suite.server, conn: { id: 0, user: admin() }, id: `w-${command}`, command, params: command === "delete_bank_payment" ? { id: Number(id), client_id: "other-window" } : { userId: null } });
  // An undo or redo key on the payments page, once another window did `first` to the user's payment.
  const historyKeyRow = (write: string, command: string, said: string, first: string, key: string): Row => ({
    write,
    command,
    said,
    path: "/bank-payments",
    before: async () => {
      const [id] = await paymentsByAdmin(1);
      await undoneByOtherWindow(first, id);
      return id;
    },
    send: async (p) => {
      await p.locator("tbody tr[data-row-id]").first().waitFor();
      await p.keyboard.press(key);
    },
    done: (id) => countStored([id]),
    shown: (p, id) => rowOf(p, id).waitFor(),
  });


  interface Row {
    write: string;
    command: string;
    said: string;
    /** The note under it: the may-double note unless given. */
    note?: string;
    /** What the page says at once of the lost write: that the server has not answered yet, unless given. */
    first?: string;
    path: string;
    /** Makes what the write acts on; answers the mark the steps below are given (a record's id). */
    before?: () => Promise<string>;
    send(p: Page, mark: string): Promise<void>;
    /** How many times the server has done the write. */
    done(mark: string): number;
    /** The page shows what the server did. */
    shown(p: Page, mark: string): Promise<void>;
  }

  // A row for every kind of write the pages tell of as not there yet.
  const ROWS: Record<UnseenWrite, Row> = {
    record: {
      write: "a record's create",
      command: payment.command,
      said: "Not in the list yet",
      // A create lost in a drop is told as the drop, and that the list is checked later.
      first: "Connection closed",
      path: payment.route,
      send: async (p) => {
        await payment.fill(p, TAG);
        await p.keyboard.press("Enter");
      },
      done: () => tagged().length,
      shown: async (p) => {
        await rowOf(p, tagged()[0].id).waitFor();
        await inlineRow(p).waitFor({ state: "detached" });
      },
    },
    reminder: {
      write: "a reminder rule's create",
      command: "create_reminder_config",
      said: "The reminder is not in the list yet",
      path: "/admin/reminders",
      send: async (p) => {
        await p.locator('[data-slot="reminder-card"]').first().waitFor();
        await p.getByRole("button", { name: "New Reminder" }).click();
        await p.locator("#reminder-name").fill("Late rule");
        await p.locator("#reminder-message").fill("Enter the deposits.");
        await p.locator('[data-slot="reminder-editor"]').getByRole("button", { name: "Create Reminder" }).click();
      },
      done: () => (server().reminders.configs as { name: string }[]).filter((c) => c.name === "Late rule").length,
      shown: (p) => p.locator('[data-slot="reminder-card"]', { hasText: "Late rule" }).waitFor(),
    },
    user: {
      write: "a user's create",
      command: "create_user",
      said: "The user is not in the list yet",
      path: "/admin/users",
      send: async (p) => {
        await p.getByRole("button", { name: "Add user" }).click();
        const form = p.locator('[data-slot="new-user-form"]');
        await form.getByPlaceholder("User Name").fill("Late Clerk");
        await form.getByPlaceholder("4-Digit PIN").fill("8643");
        await form.getByRole("button", { name: "Save" }).click();
      },
      done: () => [...suite.server.users.values()].filter((u) => u.name === "Late Clerk").length,
      shown: (p) => p.getByText("Late Clerk").first().waitFor(),
    },
    entries: {
      write: "an auto add's entries",
      command: "confirm_auto_add",
      said: "The entries are not in the list yet",
      path: "/bank-payments",
      // An auto add's records are made as one batch: the batches there before are left out.
      before: async () => [...batchesOfCreates().keys()].join(" "),
      send: async (p) => {
        await p.locator("tbody tr[data-row-id]").first().waitFor();
        await p.getByRole("button", { name: "Auto add" }).click();
        const dialog = p.locator('[data-slot="auto-add-dialog"]');
        await dialog.locator('[data-slot="auto-add-add"] tbody tr').first().waitFor();
        await dialog.getByRole("button", { name: /^Add selected/ }).click();
      },
      done: (before) => batchesOfCreates(before).size,
      shown: async (p, before) => {
        for (const id of [...batchesOfCreates(before).values()][0]) await rowOf(p, id).waitFor();
      },
    },
    // Another window of the user's deleted their payment: the undo brings it back.
    undo: { ...historyKeyRow("an undo of the user's last action", "undo_last_action", "Not undone yet", "delete_bank_payment", "Control+z"), note: UNDO_NOTE },
    // Another window of the user's undid their payment's create: the redo brings it back.
    redo: { ...historyKeyRow("a redo of the user's last undone action", "redo_last_action", "Not redone yet", "undo_last_action", "Control+y"), note: UNDO_NOTE },
    delete: {
      write: "a record's delete",
      command: "delete_bank_payment",
      said: "Not deleted yet",
      note: DELETE_NOTE,
      path: "/bank-payments",
      before: async () => (await paymentsByAdmin(1))[0],
      send: (p, id) => deleteFromRowMenu(p, id),
      done: (id) => 1 - countStored([id]),
      shown: (p, id) => rowOf(p, id).waitFor({ state: "detached" }),
    },
  };

  it.for(UNSEEN_WRITES.map((kind) => ROWS[kind]))("$write: the page says it is not there yet, with its note, never that it was not done", { retry: 0, timeout: SLOW }, async ({ command, said, note = MAY_DOUBLE, first = NOT_ANSWERED, path, before, send, done, shown }, { expect }) => unseenTable.run(async (page) => {
    const mark = (await before?.()) ?? "";
    const p = await signedIn(page, path);
    const release = held(command, { drop: true, store: "late" });
    const auths = authsSoFar(suite.server);
    await noteToasts(p);
    await send(p, mark);
    await expect.poll(async () => (await toastsSoFar(p)).some((t) => t.includes(first))).toBe(true);
    await connectedAgain(p, suite.server, auths);
    await p.clock.runFor(PAST_THE_WAIT_MS);
    await toast(p, said).filter({ hasText: note }).waitFor();
    const toasts = await p.locator("[data-sonner-toast]").allTextContents();
    // Said once, in the write's own words: its first toast turned into this one, or is gone.
    expect(toasts.filter((t) => [first, MAY_DOUBLE, DELETE_NOTE, UNDO_NOTE, NOT_ANSWERED].some((s) => t.includes(s)))).toEqual([expect.stringContaining(said)]);
    expect(done(mark)).toBe(0);
    // The server gets to it only now; its push reaches the page's new connection.
    release();
    await expect.poll(() => done(mark)).toBe(1);
    await shown(p, mark);
    expect(received(command)).toHaveLength(1);
    expect((await toastsSoFar(p)).filter((t) => NEVER_SAID.test(t))).toEqual([]);
  }));
});
