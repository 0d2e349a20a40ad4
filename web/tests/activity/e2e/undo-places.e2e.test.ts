// Every place that offers Undo or Redo, the two keys too, in Chromium against the test server with
// its own refusal of a change under a later one turned off (the page alone must keep it back):
// when another user changed the same field, another field, or one record of the batch after the
// change a press acts on (and the window has not heard of it yet), the press sends nothing, the
// view reads again and says who changed what; otherwise it undoes or redoes. Each row ends with
// the server's records and logs counted. The table is made from the list of those places, so a
// place added there is tested.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { staleText, UNDO_PLACES, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { expect, saveShot, shotsDir, startServer } from "../../support/browser";
import { pageRows } from "../../support/activity-rows";
import { timingSuite } from "../../support/create-timings";
import { openSignedIn, receivedSoFar, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-activity-shots");
const YEAR = new Date().getFullYear();

// A signed-in page costs seconds of processor time: the rows run one after another in two pages,
// the feed's on the dashboard and the payments page, each on a server of its own, reset between
// rows. The rows take turns, so a row's feed takes in no other row's changes. No books: each row
// makes the few records it needs, and the pages open quickly.
const suite = timingSuite();
afterAll(() => others.closeAll());
const others = clientPool(() => `ws://127.0.0.1:${suite.server.port}/ws`);

type Conn = Awaited<ReturnType<typeof others.connect>>;
type LogEntry = { id: number; entityType: string; entityId: unknown; action: string; isUndone: boolean; batchId: string | null; diff: Record<string, unknown> | null };
const logOf = (id: unknown): LogEntry[] => (suite.server.auditLog as LogEntry[]).filter((e) => e.entityType === "BANK_PAYMENT" && String(e.entityId) === String(id));
const sent = (command: string, match: (params: Record<string, unknown>) => boolean) =>
  suite.server.received({ command }).filter((r) => match(r.params as Record<string, unknown>)).length;

// What a row made: the records, the change shown (one record's update, or a batch of deletes).
interface Made {
  ids: unknown[];
  label: string;
  update?: LogEntry;
  batchId?: string;
}

// What another user did after the change a press acts on, if anything.
type Since = "nothing" | "same field" | "other field" | "batch record";
const OTHER = { name: "Bea", pin: "4321" };

async function usersServer() {
  const server = await startServer({});
  server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  server.addUser({ ...OTHER, role: "ADMIN" });
  return server;
}
const feedPage = pageRows(suite, { server: usersServer, open: () => openSignedIn(suite, "Admin", "/dashboard") });
const paymentsPage = pageRows(suite, { server: usersServer, open: () => openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 }) });
const ON_THE_DASHBOARD: UndoPlace[] = ["feed row", "batch row"];

/**
 * Once the window has taken in the pushes of what the row made, before its view opens: the feed
 * reads again a while after the last change it hears of (its sheet open or not), and that read
 * must not come after the window goes deaf. Where it came before the row was done making, none follows.
 */
async function madeHeard() {
  const madeAt = Date.now();
  const reads = () => suite.server.received({ command: "get_recent_activities" }).filter((r) => r.at >= madeAt).length;
  for (const until = madeAt + 3_000; reads() === 0 && Date.now() < until; ) await new Promise((resolve) => setTimeout(resolve, 25));
  await receivedSoFar(suite.server);
}

let serial = 0;
async function payment(admin: Conn, label: string): Promise<unknown> {
  return ok(await admin.call("create_bank_payment", { request: { year: YEAR, favoredTo: "City Power", description: label, amount: 640, paymentType: "TT" } })).id;
}

interface Driver {
  /** Makes what the place shows; for a redo, the change shown is undone already. */
  make(admin: Conn, which: UndoKind, since: Since): Promise<Made>;
  /** Opens the view on it in the row's page. */
  open(p: Page, made: Made, which: UndoKind): Promise<Page>;
  press(p: Page, made: Made, which: UndoKind): Promise<void>;
  /** The press's command as the server received it for this row. */
  command(which: UndoKind, made: Made): [string, (params: Record<string, unknown>) => boolean];
  /** The view shows what the server holds now. */
  showsStored(p: Page, made: Made, which: UndoKind, since: Since): Promise<boolean>;
  doneText(which: UndoKind, made: Made): string;
}

// One record with an update of its amount: created at 640, then 700.
async function updated(admin: Conn, which: UndoKind): Promise<Made> {
  const label = `Undo row ${++serial}`;
  const id = await payment(admin, label);
  ok(await admin.call("update_bank_payment", { id, request: { amount: 700 } }));
  const update = logOf(id).find((e) => e.action === "UPDATE")!;
  if (which === "redo") expect(ok(await admin.call("undo_action", { entityType: "BANK_PAYMENT", entityId: id }))).toMatchObject({ success: true });
  return { ids: [id], label, update };
}

// Payments made together by Auto add from as many statement lines (two, unless said): one batch of
// creates. For a redo, the batch is undone already.
async function autoAdded(admin: Conn, which: UndoKind, size = 2): Promise<Made> {
  const label = `Undo batch ${++serial}`;
  const day = `${YEAR}-01-15T00:00:00.000Z`;
  const rows = Array.from({ length: size }, (_, i) => i + 1).map((i) => ({ date: day, valueDate: day, txnType: "Debit", description: `TRANSFER ${label} ${i}`, chequeNo: null, debit: 600 + i, credit: null, balance: 1 }));
  const { added } = ok(await admin.call("import_bank_statement", { rows, sourceFile: `batch-${serial}.xlsx`, fileData: [1], meta: {} }));
  const adds = (added as { id: unknown }[]).map((l) => ({ statementId: l.id, bucket: "BP_TT", favouredTo: "City Power", ref: null, bankRef: null }));
  const done = ok(await admin.call("confirm_auto_add", { adds, ignoredStatementIds: [], unignoredStatementIds: [] }));
  const made = { ids: (done.added as { id: unknown }[]).map((r) => r.id), label, batchId: done.batchId as string };
  if (which === "redo") expect(ok(await admin.call("undo_batch", { batchId: made.batchId }))).toMatchObject({ success: true });
  return made;
}

// Two payments deleted together; for a redo, the batch is undone already (they stand again).
async function deletedTogether(admin: Conn, which: UndoKind): Promise<Made> {
  const label = `Undo batch ${++serial}`;
  const ids = [await payment(admin, label), await payment(admin, label)];
  const { batchId } = ok(await admin.call("delete_bank_payments_batch", { ids }));
  if (which === "redo") expect(ok(await admin.call("undo_batch", { batchId }))).toMatchObject({ success: true });
  return { ids, label, batchId };
}

/** Another user's change after the one a press acts on. */
async function overtake(other: Conn, made: Made, since: Since) {
  const [id, request] =
    since === "same field" ? [made.ids[0], { amount: 900 }] : since === "other field" ? [made.ids[0], { description: `${made.label} corrected` }] : [made.ids[1], { amount: 900 }];
  ok(await other.call("update_bank_payment", { id, request }));
}
const recordCommand = (which: UndoKind, made: Made): [string, (params: Record<string, unknown>) => boolean] => [
  which === "undo" ? "undo_action" : "redo_action",
  (params) => String(params.entityId) === String(made.ids[0]),
];
const actionDone = (which: UndoKind) => (which === "undo" ? "Action undone" : "Action redone");

async function openFeed(p: Page): Promise<Page> {
  await p.locator('[data-slot="activity-button"]').click();
  return p;
}
const feed = (p: Page) => p.locator('[data-slot="activity-sheet"]');

async function openPayment(p: Page, made: Made): Promise<Page> {
  await p.getByLabel("Search table").fill(made.label);
  await p.locator(`tr[data-row-id="${made.ids[0]}"]`).waitFor();
  return p;
}
const historyDialog = (p: Page) => p.getByTestId("record-history");
const amountCell = (p: Page, made: Made) => p.locator(`tr[data-row-id="${made.ids[0]}"] td[data-column-id="amount"] [data-history-cell]`);
const popover = (p: Page) => p.getByTestId("cell-history");

// The confirmation's toast and the document viewer take the same check in the write path; their
// histories are generated at the model level (undo-histories), as their pages cost more to open.
const WITHOUT_DRIVER = ["confirm toast", "document viewer"] as const;
const DRIVERS: Record<Exclude<UndoPlace, (typeof WITHOUT_DRIVER)[number]>, Driver> = {
  "feed row": {
    make: updated,
    async open(page, made) {
      const p = await openFeed(page);
      await feed(p).locator(`[data-slot="activity-row"][data-id="${made.update!.id}"]`).waitFor();
      return p;
    },
    async press(p, made) {
      const row = feed(p).locator(`[data-slot="activity-row"][data-id="${made.update!.id}"]`);
      await row.hover();
      await row.locator('[data-slot="row-undo"]').click();
    },
    command: recordCommand,
    async showsStored(p, made) {
      return (await feed(p).locator(`[data-slot="activity-row"][data-id="${logOf(made.ids[0]).at(-1)!.id}"]`).count()) === 1;
    },
    doneText: actionDone,
  },
  "batch row": {
    // A batch of creates can be undone while its records stand; a batch of deletes, undone, can be
    // redone while they do. The creates are more than the feed's first page lists: another user's
    // change of one it does not list still keeps the Undo All back.
    make: (admin, which) => (which === "undo" ? autoAdded(admin, which, 35) : deletedTogether(admin, which)),
    async open(page, made, which) {
      const p = await openFeed(page);
      const group = feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`);
      await group.getByRole("button", { name: which === "undo" ? "Undo All" : "Redo All" }).waitFor();
      // The feed's first page lists only part of a large batch, and the row does not call that part the batch.
      if (made.ids.length > 30) expect(await group.locator('[data-slot="batch-text"]').textContent()).toMatch(/created\d+\+ Payments$/);
      return p;
    },
    async press(p, made, which) {
      await feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`).getByRole("button", { name: which === "undo" ? "Undo All" : "Redo All" }).click();
    },
    command: (which, made) => [which === "undo" ? "undo_batch" : "redo_batch", (params) => params.batchId === made.batchId],
    async showsStored(p, made) {
      const undone = logOf(made.ids[0]).find((e) => e.batchId === made.batchId && e.action !== "UNDO" && e.action !== "REDO")!.isUndone;
      const group = feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`);
      return (await group.getByRole("button", { name: undone ? "Redo All" : "Undo All" }).count()) === 1;
    },
    doneText: (which, made) => (which === "undo" ? `Batch undone (${made.ids.length} reverted)` : `Batch redone (${made.ids.length} restored)`),
  },
  ...keyDriver("Ctrl+Z", "Control+z"),
  ...keyDriver("Ctrl+Y", "Control+y"),
  "record history": {
    make: updated,
    async open(page, made) {
      const p = await openPayment(page, made);
      await p.locator(`tr[data-row-id="${made.ids[0]}"] [data-slot="row-actions"]`).click();
      await p.getByRole("menuitem", { name: "View History" }).click();
      await expect.poll(() => historyDialog(p).getByTestId("history-entry").count()).toBe(logOf(made.ids[0]).length);
      return p;
    },
    async press(p, _made, which) {
      await historyDialog(p).getByRole("button", { name: which === "undo" ? "Undo" : "Redo", exact: true }).click();
    },
    command: recordCommand,
    async showsStored(p, made) {
      return (await historyDialog(p).getByTestId("history-entry").count()) === logOf(made.ids[0]).length;
    },
    doneText: actionDone,
  },
  "cell history": {
    make: updated,
    async open(page, made) {
      const p = await openPayment(page, made);
      await amountCell(p, made).hover();
      await expect.poll(() => popover(p).getByTestId("cell-history-entry").count()).toBe(amountChanges(made));
      return p;
    },
    async press(p, made, which) {
      await amountCell(p, made).hover();
      await popover(p).getByRole("button", { name: which === "undo" ? "Undo last change" : "Redo last change" }).click();
    },
    command: recordCommand,
    // Another field's change, read again, turns the field's Undo off and says why.
    async showsStored(p, made, which, since) {
      await amountCell(p, made).hover();
      const listed = (await popover(p).getByTestId("cell-history-entry").count()) === amountChanges(made);
      if (which === "redo" || since !== "other field") return listed;
      return listed && (await popover(p).getByTestId("undo-off").filter({ hasText: "latest change is to Description" }).count()) === 1;
    },
    doneText: actionDone,
  },
};
const amountChanges = (made: Made) => logOf(made.ids[0]).filter((e) => e.diff && "amount" in e.diff).length;

// The keys act on the user's own last action: a change of one record, or a batch of creates.
function keyDriver<P extends "Ctrl+Z" | "Ctrl+Y">(place: P, key: string): Record<P, Driver> {
  const driver: Driver = {
    // A batch the key can act on while its records stand: made by Auto add for an undo; deleted together, and undone, for a redo.
    make: (admin: Conn, which: UndoKind, since: Since) => (since !== "batch record" ? updated(admin, which) : which === "undo" ? autoAdded(admin, which) : deletedTogether(admin, which)),
    async open(page: Page, made: Made) {
      const p = await openPayment(page, made);
      // Whatever holds the focus, the keys are the page's.
      await p.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      return p;
    },
    async press(p: Page) {
      await p.keyboard.press(key);
    },
    command: (which: UndoKind): [string, (params: Record<string, unknown>) => boolean] => [which === "undo" ? "undo_last_action" : "redo_last_action", () => true],
    // No view shows the last action; the toast tells.
    showsStored: async () => true,
    doneText: (which: UndoKind) => (which === "undo" ? "Undid" : "Redid"),
  };
  return { [place]: driver } as Record<P, Driver>;
}

// What a place acts on decides which later changes can stand on it: a batch's, one of its records;
// a record's or a field's, the same field or another.
const SINCE: Record<(typeof UNDO_PLACES)[UndoPlace]["acts"], Since[]> = {
  record: ["nothing", "same field", "other field"],
  field: ["nothing", "same field", "other field"],
  batch: ["nothing", "batch record"],
  "last action": ["nothing", "same field", "other field", "batch record"],
};
// A later change of a record ends its redo on the server, so the user's redoable list no longer
// names it: the key finds nothing to redo and sends nothing. Of a batch, the list still names the
// records no one changed.
const nothingLeft = (place: UndoPlace, which: UndoKind, since: Since) => place === "Ctrl+Y" && which === "redo" && (since === "same field" || since === "other field");

const ROWS = (Object.keys(UNDO_PLACES) as UndoPlace[]).filter((p): p is keyof typeof DRIVERS => !(WITHOUT_DRIVER as readonly string[]).includes(p)).flatMap((place) =>
  UNDO_PLACES[place].offers.flatMap((which: UndoKind) =>
    SINCE[UNDO_PLACES[place].acts].map((since) => ({
        place,
        which,
        since,
        name:
          since === "nothing"
            ? `${place} ${which}: the change is still the latest, and is ${which === "undo" ? "undone" : "redone"}`
            : `${place} ${which}: another user changed ${since === "batch record" ? "one record of its batch" : `the ${since}`} since: nothing is sent${nothingLeft(place, which, since) ? "" : ", the view reads again and says who"}`,
      })),
  ),
);

describe("Undo and Redo act only on the change the view shows", () => {
  it.each(ROWS)("$name", { retry: 0, timeout: 120_000 }, ({ place, which, since }) => (ON_THE_DASHBOARD.includes(place) ? feedPage : paymentsPage).run(async (page) => {
    const drive = DRIVERS[place];
    await suite.server.control("later-change-refusal", { on: false });
    // What earlier rows undid is not the user's to redo: each row starts with nothing to redo.
    await suite.server.control("end-redo");
    const admin = await others.connect("1234");
    const other = await others.connect(OTHER.pin);
    const made = await drive.make(admin, which, since);
    await madeHeard();
    const p = await drive.open(page, made, which);
    const [command, ofRow] = drive.command(which, made);
    const logs = () => JSON.stringify(made.ids.map(logOf));
    const stored = () => JSON.stringify(made.ids.map((id) => suite.server.recordStore.list("BANK_PAYMENT", YEAR).find((r) => String(r.id) === String(id)) ?? null));

    if (since !== "nothing") {
      // The window hears no pushes now: another user's change is not yet known to it.
      suite.server.losePushes({ user: "Admin" });
      await overtake(other, made, since);
      const [logsBefore, recordsBefore] = [logs(), stored()];
      await drive.press(p, made, which);
      if (nothingLeft(place, which, since)) await toast(p, "Nothing to redo").waitFor();
      else {
        await toast(p, staleText(which, place)).waitFor();
        await toast(p, `Since then ${OTHER.name} changed`).waitFor();
        // Read again, the view shows the other user's change.
        await expect.poll(() => drive.showsStored(p, made, which, since)).toBe(true);
      }
      // Nothing went out; the server holds every record and log line as before the press.
      expect(suite.server.received({ command }).filter((r) => ofRow(r.params as Record<string, unknown>))).toHaveLength(0);
      expect(stored()).toBe(recordsBefore);
      expect(logs()).toBe(logsBefore);
      if (which === "undo") await saveShot(p, SHOTS, `stale-undo-${place.replace(/[ +]/g, "-")}-${since.replace(" ", "-")}.png`);
    } else {
      const shown = made.update ?? logOf(made.ids[0]).find((e) => e.batchId === made.batchId && e.action !== "UNDO" && e.action !== "REDO")!;
      const linesBefore = made.ids.map((id) => logOf(id).length);
      await drive.press(p, made, which);
      await toast(p, drive.doneText(which, made)).waitFor();
      expect(sent(command, ofRow)).toBe(1);
      // Every record of the change took it, with one more log line each.
      for (const [i, id] of made.ids.entries()) {
        const entry = made.batchId ? logOf(id).find((e) => e.batchId === made.batchId && e.action === shown.action)! : logOf(id).find((e) => e.id === shown.id)!;
        expect(entry.isUndone).toBe(which === "undo");
        expect(logOf(id)).toHaveLength(linesBefore[i] + 1);
      }
    }
  }));
});
