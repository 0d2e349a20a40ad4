// Every place that offers Undo or Redo of a change it shows, in Chromium against the test server:
// when another user has changed the record after the change shown (and the window has not heard
// of it yet), a press sends nothing, the view reads again and says so; otherwise the press undoes
// or redoes. The table is made from the list of those places, so a place added there is tested.
import type { Page } from "playwright-core";
import { afterAll, describe, it } from "vitest";

import { staleText, UNDO_PLACES, type UndoKind, type UndoPlace } from "@/lib/activity/undo-check";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { browserSuite, expect, saveShot, shotsDir } from "../../support/browser";
import { openSignedIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-activity-shots");
const YEAR = new Date().getFullYear();

// One browser for every row, and a server of its own for each: the feed lists the newest entries of
// the whole log and reads again on any change it hears of, so on one server a row's feed would
// take in the other rows' changes, even one heard just before the row's window goes deaf. No books:
// each row makes the few records it needs, and the pages open quickly.
const suite = browserSuite({ server: {} });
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

let serial = 0;
async function payment(admin: Conn, label: string): Promise<unknown> {
  return ok(await admin.call("create_bank_payment", { request: { year: YEAR, favoredTo: "City Power", description: label, amount: 640, paymentType: "TT" } })).id;
}

interface Driver {
  /** Makes what the place shows; for a redo, the change shown is undone already. */
  make(admin: Conn, which: UndoKind): Promise<Made>;
  /** Opens the view on it. */
  open(made: Made, which: UndoKind): Promise<Page>;
  press(p: Page, made: Made, which: UndoKind): Promise<void>;
  /** Another user's change after the one shown, so that it is no longer what a press acts on. */
  overtake(admin: Conn, made: Made, which: UndoKind): Promise<void>;
  /** The press's command as the server received it for this row. */
  command(which: UndoKind, made: Made): [string, (params: Record<string, unknown>) => boolean];
  /** The view shows what the server holds now. */
  showsStored(p: Page, made: Made, which: UndoKind): Promise<boolean>;
  doneText(which: UndoKind): string;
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
const overtakeRecord = async (admin: Conn, made: Made) => void ok(await admin.call("update_bank_payment", { id: made.ids[0], request: { amount: 900 } }));
const recordCommand = (which: UndoKind, made: Made): [string, (params: Record<string, unknown>) => boolean] => [
  which === "undo" ? "undo_action" : "redo_action",
  (params) => String(params.entityId) === String(made.ids[0]),
];
const actionDone = (which: UndoKind) => (which === "undo" ? "Action undone" : "Action redone");

async function openFeed(): Promise<Page> {
  const p = await openSignedIn(suite, "Admin", "/dashboard");
  await p.locator('[data-slot="activity-button"]').click();
  return p;
}
const feed = (p: Page) => p.locator('[data-slot="activity-sheet"]');

async function openPayment(made: Made): Promise<Page> {
  const p = await openSignedIn(suite, "Admin", "/bank-payments", { width: 1600 });
  await p.getByLabel("Search table").fill(made.label);
  await p.locator(`tr[data-row-id="${made.ids[0]}"]`).waitFor();
  return p;
}
const historyDialog = (p: Page) => p.getByTestId("record-history");
const amountCell = (p: Page, made: Made) => p.locator(`tr[data-row-id="${made.ids[0]}"] td[data-column-id="amount"] [data-history-cell]`);
const popover = (p: Page) => p.getByTestId("cell-history");

const DRIVERS: Record<UndoPlace, Driver> = {
  "feed row": {
    make: updated,
    async open(made) {
      const p = await openFeed();
      await feed(p).locator(`[data-slot="activity-row"][data-id="${made.update!.id}"]`).waitFor();
      return p;
    },
    async press(p, made) {
      const row = feed(p).locator(`[data-slot="activity-row"][data-id="${made.update!.id}"]`);
      await row.hover();
      await row.locator('[data-slot="row-undo"]').click();
    },
    overtake: overtakeRecord,
    command: recordCommand,
    async showsStored(p, made) {
      return (await feed(p).locator(`[data-slot="activity-row"][data-id="${logOf(made.ids[0]).at(-1)!.id}"]`).count()) === 1;
    },
    doneText: actionDone,
  },
  "batch row": {
    // Two payments deleted together; for a redo, the batch is undone already.
    async make(admin, which) {
      const label = `Undo batch ${++serial}`;
      const ids = [await payment(admin, label), await payment(admin, label)];
      const { batchId } = ok(await admin.call("delete_bank_payments_batch", { ids }));
      if (which === "redo") expect(ok(await admin.call("undo_batch", { batchId }))).toMatchObject({ success: true });
      return { ids, label, batchId };
    },
    async open(made, which) {
      const p = await openFeed();
      await feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`).getByRole("button", { name: which === "undo" ? "Undo All" : "Redo All" }).waitFor();
      return p;
    },
    async press(p, made, which) {
      await feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`).getByRole("button", { name: which === "undo" ? "Undo All" : "Redo All" }).click();
    },
    // Another window takes the batch back (brings it back) first.
    async overtake(admin, made, which) {
      expect(ok(await admin.call(which === "undo" ? "undo_batch" : "redo_batch", { batchId: made.batchId }))).toMatchObject({ success: true });
    },
    command: (which, made) => [which === "undo" ? "undo_batch" : "redo_batch", (params) => params.batchId === made.batchId],
    async showsStored(p, made) {
      const undone = logOf(made.ids[0]).find((e) => e.batchId === made.batchId)!.isUndone;
      const group = feed(p).locator(`[data-slot="batch-group"][data-batch="${made.batchId}"]`);
      return (await group.getByRole("button", { name: undone ? "Redo All" : "Undo All" }).count()) === 1;
    },
    doneText: (which) => (which === "undo" ? "Batch undone (2 reverted)" : "Batch redone (2 restored)"),
  },
  "record history": {
    make: updated,
    async open(made) {
      const p = await openPayment(made);
      await p.locator(`tr[data-row-id="${made.ids[0]}"] [data-slot="row-actions"]`).click();
      await p.getByRole("menuitem", { name: "View History" }).click();
      await expect.poll(() => historyDialog(p).getByTestId("history-entry").count()).toBe(logOf(made.ids[0]).length);
      return p;
    },
    async press(p, _made, which) {
      await historyDialog(p).getByRole("button", { name: which === "undo" ? "Undo" : "Redo", exact: true }).click();
    },
    overtake: overtakeRecord,
    command: recordCommand,
    async showsStored(p, made) {
      return (await historyDialog(p).getByTestId("history-entry").count()) === logOf(made.ids[0]).length;
    },
    doneText: actionDone,
  },
  "cell history": {
    make: updated,
    async open(made) {
      const p = await openPayment(made);
      await amountCell(p, made).hover();
      await expect.poll(() => popover(p).getByTestId("cell-history-entry").count()).toBe(amountChanges(made));
      return p;
    },
    async press(p, made, which) {
      await amountCell(p, made).hover();
      await popover(p).getByRole("button", { name: which === "undo" ? "Undo last change" : "Redo last change" }).click();
    },
    overtake: overtakeRecord,
    command: recordCommand,
    async showsStored(p, made) {
      await amountCell(p, made).hover();
      return (await popover(p).getByTestId("cell-history-entry").count()) === amountChanges(made);
    },
    doneText: actionDone,
  },
};
const amountChanges = (made: Made) => logOf(made.ids[0]).filter((e) => e.diff && "amount" in e.diff).length;

// Every place with each of what it offers, stale and not.
const ROWS = (Object.keys(UNDO_PLACES) as UndoPlace[]).flatMap((place) =>
  UNDO_PLACES[place].offers.flatMap((which) => [
    { place, which, stale: true, name: `${place} ${which}: after another user's later change, sends nothing, reads again and says so` },
    { place, which, stale: false, name: `${place} ${which}: the change shown is still the latest, and is ${which === "undo" ? "undone" : "redone"}` },
  ]),
);

describe.concurrent("Undo and Redo act only on the change the view shows", () => {
  it.each(ROWS)("$name", { retry: 0, timeout: 120_000 }, async ({ place, which, stale }) => {
    const drive = DRIVERS[place];
    suite.server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
    const admin = await others.connect("1234");
    const made = await drive.make(admin, which);
    const p = await drive.open(made, which);
    const [command, ofRow] = drive.command(which, made);

    if (stale) {
      // The window hears no pushes now: another user's change is not yet known to it.
      suite.server.losePushes({ user: "Admin" });
      await drive.overtake(admin, made, which);
      const before = sent(command, ofRow);
      const stored = JSON.stringify(logOf(made.ids[0]));
      await drive.press(p, made, which);
      await toast(p, staleText(which, place)).waitFor();
      // Read again, the view shows the other user's change; nothing went out, nothing changed.
      await expect.poll(() => drive.showsStored(p, made, which)).toBe(true);
      expect(sent(command, ofRow)).toBe(before);
      expect(JSON.stringify(logOf(made.ids[0]))).toBe(stored);
      if (which === "undo") await saveShot(p, SHOTS, `stale-undo-${place.replace(" ", "-")}.png`);
    } else {
      const shown = made.update ?? logOf(made.ids[0]).find((e) => e.batchId === made.batchId)!;
      await drive.press(p, made, which);
      await toast(p, drive.doneText(which)).waitFor();
      expect(sent(command, ofRow)).toBe(1);
      const now = logOf(made.ids[0]).find((e) => e.id === shown.id)!;
      expect(now.isUndone).toBe(which === "undo");
    }
  });
});
