// Every view that shows the server's state, in Chromium against the test server: the page's
// connection drops, another administrator changes what the view shows while it is down (the push
// never reaches the page), and once the page is connected again the view shows what the server
// holds. One row per view of the list the views read again under; one browser and one server.
// Then the views that draw a read only with others: a change pushed between its answer and the
// last one is shown.
import { randomBytes } from "node:crypto";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";

import { VIEWS_SHOWING_SERVER_STATE, type ViewShowingServerState } from "@/lib/writes/read-again";
import { PREVIEW_CHANGED } from "@/components/tally/tally-post-provider";
import { STORAGE_KEYS } from "@/lib/constants";

import { clientPool, ok } from "../../../../tests/server/ws-client.mjs";
import { browserSuite, expect, newDouble, runClockUntilSignedIn, startServer, type TestServer } from "../../support/browser";
import { toast } from "../../nav/e2e/session";
import { sampleStatement } from "../../statements/fixtures.mjs";

const shared = browserSuite();
let server: TestServer;
// The test server's in-process parts the rows read and steer.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const inner = () => server as any;
const others = clientPool(() => `ws://127.0.0.1:${server.port}/ws`);
// The other administrator's connection, signed in once for every row.
let other: Awaited<ReturnType<typeof others.connect>>;
const call = async (command: string, params: Record<string, unknown>) => ok(await other.call(command, params));

const YEAR = new Date().getFullYear();
type Rec = Record<string, unknown> & { id: unknown; slNo?: unknown };
const records = (kind: string, year = YEAR) => server.recordStore.list(kind, year) as Rec[];
// A kind's records by serial number, newest first, as the seed left them: the first rows of its
// page, each row taking its own (rows that add records run beside the others).
const seeded = new Map<string, Rec[]>();
const newest = (kind: string) => seeded.get(kind)!;
const storedOf = (kind: string, id: unknown) => records(kind).find((r) => String(r.id) === String(id));
const cell = (p: Page, id: unknown, column: string) => p.locator(`tr[data-row-id="${id}"] td[data-column-id="${column}"]`);
const digits = (text: string | null) => (text ?? "").replace(/\D/g, "");
const filesHeld = () => inner().statements.imports.size as number;

/** A window signed in as Admin on `path`, its clock held (a reconnection waits for the test); its session token. */
async function openWindow(path: string, storage: Record<string, string> = {}): Promise<{ p: Page; token: string }> {
  const url = `ws://127.0.0.1:${server.port}/ws`;
  const admin = [...server.users.values()].find((u) => u.name === "Admin")!;
  const token = randomBytes(24).toString("hex");
  server.sessions.set(token, admin.id);
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await shared.open(double, { width: 1600, storage: { ...storage, [STORAGE_KEYS.SESSION]: JSON.stringify({ token, url }) } });
  await p.clock.install();
  await p.goto(`${shared.site.url}${path}`);
  // Several seeded pages load at once: on a loaded machine the first of them take a while.
  await p.locator('[data-slot="navbar-user"]', { hasText: "Admin" }).waitFor({ timeout: 60_000 });
  return { p, token };
}

// Stops the page's time a moment ahead of its own now (a loaded machine may take that moment
// between reading the time and stopping it: then again from the time then).
async function holdClock(p: Page) {
  for (let tries = 1; ; tries++) {
    try {
      return await p.clock.pauseAt((await p.evaluate(() => Date.now())) + 2000);
    } catch (err) {
      if (tries === 5 || !String(err).includes("past")) throw err;
    }
  }
}

// How far the page's clock may run, between its tries, until it is signed in again: its first five
// tries of reconnecting (1, 2, 4, 8 and 16 s apart) and most of the wait before a sixth.
const RECONNECT_WITHIN_MS = 60_000;

const connectionOf = (token: string): { id: number; user: unknown } | undefined =>
  [...inner().conns.values()].find((c: { token?: string }) => c.token === token);

interface Row {
  path: string;
  storage?: Record<string, string>;
  /** Puts the server's state as the row needs it, before the window opens. */
  arrange?(): void | Promise<void>;
  /** Waits until the view shows the state before the change (and does what a user had begun). */
  ready(p: Page): Promise<void>;
  /** The other administrator's change, made while the window is not connected. */
  change(): Promise<void>;
  /** Waits until the view shows the server's state after the change. */
  shows(p: Page): Promise<void>;
  /** The page's time stays stopped while the view is checked: a later push's timed reload would hide a missing read. */
  clockHeld?: boolean;
}

// A record page's row: the newest record (or the one after it), the amount changed elsewhere.
function recordPage(kind: string, path: string, command: string, nth: number): Row {
  let id: unknown;
  return {
    path,
    arrange: async () => {
      const rec = newest(kind)[nth];
      id = rec.id;
      await server.control("records", { kind, records: [{ ...rec, amount: 7777 }] });
    },
    ready: (p) => cell(p, id, "amount").getByText("7,777").waitFor({ timeout: 60_000 }),
    change: async () => void (await call(command, { id, request: { amount: 8888 } })),
    shows: (p) => cell(p, id, "amount").getByText("8,888").waitFor(),
  };
}

const shortcutBinding = (p: Page, actionId: string) => p.locator(`[data-slot="shortcut-row"][data-action="${actionId}"] [data-slot="shortcut-binding"]`);
const settingsDialog = (p: Page) => p.getByTestId("page-settings");
const invoiceConfig = () => inner().documentConfigs.get("BANK_PAYMENT").get("INVOICE");
const preview = (p: Page) => p.getByTestId("tally-preview-dialog");
const flagBox = (p: Page, id: unknown) => p.locator(`tr[data-row-id="${id}"] [data-flag-cell="BANK_ENTRY"] [role="checkbox"]`);

// Rows of the views that keep more than the one fact the row checks.
let tallyPayment: Rec;
let historyDeposit: Rec;
let createdLog = 0;
let memory: { id: unknown; value: string };

const autoPreview = (p: Page) => p.locator('[data-slot="auto-match-preview"]');
let autoShown = 0;
const importDialog = (p: Page) => p.getByTestId("statement-import-dialog");
const matchDialog = (p: Page) => p.locator('[data-slot="manual-match"]');
const logsOf = (p: Page) => p.getByRole("dialog", { name: "Reminder Logs" }).locator('[data-slot="reminder-log"]');
let loggedRule: { id: unknown; name: string };
const billTile = (p: Page) => p.locator('[data-testid="doc-tile"][data-doc-type="BILL_COPY"]');
let attachReceipt: Rec;

const ROWS: Record<ViewShowingServerState, Row> = {
  payments: recordPage("BANK_PAYMENT", "/bank-payments", "update_bank_payment", 1),
  receipts: recordPage("BANK_RECEIPT", "/bank-receipts", "update_bank_receipt", 0),
  deposits: recordPage("BANK_DEPOSIT", "/bank-daily-deposits", "update_bank_daily_deposit", 0),
  "activity-feed": {
    path: "/dashboard",
    clockHeld: true,
    ready: async (p) => {
      await p.locator('[data-slot="activity-button"]').click();
      await p.locator('[data-slot="activity-sheet"] [data-slot="activity-row"]').first().waitFor();
    },
    change: async () => {
      const made = (await call("create_bank_receipt", { request: { year: YEAR, party: "Reconnect Feed LLC", amount: 4321 } })) as Rec;
      createdLog = inner().auditLog.find((e: { entityId: unknown; action: string }) => String(e.entityId) === String(made.id) && e.action === "CREATE").id;
    },
    shows: (p) => p.locator(`[data-slot="activity-sheet"] [data-slot="activity-row"][data-id="${createdLog}"]`).waitFor(),
  },
  dashboard: {
    path: "/dashboard",
    ready: (p) => p.locator('[data-slot="total-payments"] [data-slot="figure-value"]').waitFor(),
    change: async () => void (await call("create_bank_payment", { request: { year: YEAR, favoredTo: "Reconnect Dash LLC", paymentType: "TT", amount: 12345 } })),
    // The year's sum as stored now (other rows change payments too, and their pushes arrive).
    shows: async (p) => {
      const sum = () => records("BANK_PAYMENT").reduce((s, r) => s + (Number(r.amount) || 0), 0).toFixed(2);
      // Compared as one text, so that a failure names both sums.
      const compared = async () => {
        const shown = digits(await p.locator('[data-slot="total-payments"] [data-slot="figure-value"]').textContent());
        return shown === digits(sum()) ? "same" : `shown ${shown}, stored ${digits(sum())}`;
      };
      await expect.poll(compared).toBe("same");
    },
  },
  reconciliation: {
    path: "/bank-reconciliation",
    // Last year, where the demonstration has no statement lines.
    storage: { [STORAGE_KEYS.SELECTED_YEAR]: String(YEAR - 1) },
    ready: async (p) => {
      await p.getByText("No statement lines yet — import your first bank statement to begin.").waitFor();
      await p.getByRole("button", { name: "Files (2)" }).waitFor();
    },
    change: async () => {
      const day = `${YEAR - 1}-01-05T00:00:00.000Z`;
      const row = { date: day, valueDate: day, txnType: "Debit", description: "RECONNECT LINE", chequeNo: "", debit: 250, credit: null, balance: 1000, txnCode: "TRF" };
      await call("import_bank_statement", { rows: [row], sourceFile: "reconnect.xlsx", fileData: [1], meta: { periodFrom: day, periodTo: day } });
    },
    shows: async (p) => {
      await p.locator("tbody tr").filter({ hasText: "RECONNECT LINE" }).waitFor();
      await p.getByRole("button", { name: `Files (${filesHeld()})` }).waitFor();
    },
  },
  "tally-preview": {
    path: "/bank-payments",
    arrange: async () => {
      const top = newest("BANK_PAYMENT")[0];
      tallyPayment = { ...top, paymentType: "TT", favoredTo: "City Power", amount: 7777, pdcEntry: "", bankEntry: "", bankReconciled: "" };
      await server.control("records", { kind: "BANK_PAYMENT", records: [tallyPayment] });
    },
    ready: async (p) => {
      await flagBox(p, tallyPayment.id).click();
      await preview(p).getByText("7,777.00").first().waitFor();
    },
    change: async () => void (await call("update_bank_payment", { id: tallyPayment.id, request: { amount: 8888 } })),
    // The preview shows the voucher as stored, says so, and posts only that.
    shows: async (p) => {
      await preview(p).getByText(PREVIEW_CHANGED).waitFor();
      await preview(p).getByText("8,888.00").first().waitFor();
      expect(await preview(p).getByText("7,777.00").count()).toBe(0);
      await preview(p).getByRole("button", { name: "Confirm & post" }).click();
      await toast(p, "Posted to Tally as voucher").waitFor();
      const posts = server.received({ command: "tally_post" }).filter((r) => String((r.params.request as Rec).entityId) === String(tallyPayment.id));
      expect(posts).toHaveLength(1);
      expect((posts[0].params.request as Rec).overrides).toBeUndefined();
      expect(storedOf("BANK_PAYMENT", tallyPayment.id)).toMatchObject({ amount: 8888, bankEntry: "Yes" });
    },
  },
  // Another administrator switches Tally posting off: the flag columns become plain boxes.
  "tally-enabled": {
    path: "/bank-payments",
    ready: (p) => p.locator('[data-flag-cell="BANK_ENTRY"]').first().waitFor({ timeout: 60_000 }),
    change: async () => void (await call("save_tally_settings", { request: { ...structuredClone(inner().tally.settings), enabled: false } })),
    shows: async (p) => {
      await p.locator('[data-tally-flag="BANK_ENTRY"]').first().waitFor();
      expect(await p.locator("[data-flag-cell]").count()).toBe(0);
    },
  },
  "record-history": {
    path: "/bank-daily-deposits",
    arrange: () => void (historyDeposit = newest("BANK_DEPOSIT")[1]),
    ready: async (p) => {
      await p.locator(`tr[data-row-id="${historyDeposit.id}"] [data-slot="row-actions"]`).click();
      await p.getByRole("menuitem", { name: "View History" }).click();
      await p.getByTestId("record-history").getByTestId("history-entry").first().waitFor();
    },
    change: async () => void (await call("update_bank_daily_deposit", { id: historyDeposit.id, request: { description: "Reconnect history note" } })),
    shows: (p) => p.getByTestId("record-history").getByText("Reconnect history note").first().waitFor(),
  },
  users: {
    path: "/admin/users",
    ready: (p) => p.locator('[data-slot="user-row"]', { hasText: "Clerk" }).waitFor(),
    change: async () => void (await call("create_user", { request: { name: "Reconnect Ray", pin: "9753", role: "USER", isActive: true } })),
    shows: (p) => p.locator('[data-slot="user-row"]', { hasText: "Reconnect Ray" }).waitFor(),
  },
  // The administrator has begun typing in one field; the other's change of another field comes in
  // beside it, and the typing stays.
  "general-settings": {
    path: "/admin/settings",
    arrange: () => void (inner().settings.set("maxSalesCashDateDays", "7"), inner().settings.set("dateFormat", "dd/MM/yyyy")),
    ready: async (p) => {
      await expect.poll(() => p.locator("#maxSalesCashDateDays").inputValue()).toBe("7");
      await p.locator("#maxSalesCashDateDays").fill("30");
    },
    change: async () => void (await call("save_app_setting", { key: "dateFormat", request: { value: "dd-MM-yy" } })),
    shows: async (p) => {
      await expect.poll(() => p.locator("#dateFormat").textContent()).toBe("dd-MM-yy");
      expect(await p.locator("#maxSalesCashDateDays").inputValue()).toBe("30");
    },
  },
  "tally-settings": {
    path: "/admin/settings",
    arrange: () => void Object.assign(inner().tally.settings, { baseUrl: "http://127.0.0.1:9000", companyName: "Velk Trading LLC" }),
    ready: async (p) => {
      await expect.poll(() => p.locator("#tally-companyName").inputValue()).toBe("Velk Trading LLC");
      await p.locator("#tally-companyName").fill("Typed Trading LLC");
    },
    change: async () => void (await call("save_tally_settings", { request: { ...structuredClone(inner().tally.settings), baseUrl: "http://10.0.0.5:9000" } })),
    shows: async (p) => {
      await expect.poll(() => p.locator("#tally-baseUrl").inputValue()).toBe("http://10.0.0.5:9000");
      expect(await p.locator("#tally-companyName").inputValue()).toBe("Typed Trading LLC");
    },
  },
  "backup-settings": {
    path: "/admin/settings",
    ready: async (p) => {
      await expect.poll(() => p.locator("#backup-host").inputValue()).toBe(inner().backup.settings.sftpHost);
      await p.locator("#backup-schedule").fill("0 4 * * *");
    },
    // Stored as the other administrator's save leaves it; that save tells no window.
    change: async () => void (inner().backup.settings.sftpHost = "sftp.other.example"),
    shows: async (p) => {
      await expect.poll(() => p.locator("#backup-host").inputValue()).toBe("sftp.other.example");
      expect(await p.locator("#backup-schedule").inputValue()).toBe("0 4 * * *");
    },
  },
  "backup-status": {
    path: "/admin/settings",
    ready: (p) => p.locator('[data-slot="backup-status-value"]').waitFor(),
    // A run that failed while the window was away: its progress pushes never reached it.
    change: async () => void (await server.control("backup", { status: { lastStatus: "failed", lastError: "Disk full while away" } })),
    shows: (p) => p.locator('[data-slot="backup-status"]').getByText("Error: Disk full while away").waitFor(),
  },
  "page-settings": {
    path: "/bank-payments",
    arrange: () => void (invoiceConfig().namingFormat = "INV-{pvNo}-{date}"),
    ready: async (p) => {
      await p.locator('[data-slot="table-toolbar"]').getByRole("button", { name: "Settings", exact: true }).click();
      await settingsDialog(p).getByRole("status").waitFor({ state: "detached" });
      await settingsDialog(p).getByRole("button", { name: /INVOICE/ }).click();
      await expect.poll(() => settingsDialog(p).getByLabel("Naming format of INVOICE").inputValue()).toBe("INV-{pvNo}-{date}");
    },
    change: async () => {
      const stored = invoiceConfig();
      await call("save_document_config", { mainType: "BANK_PAYMENT", documentType: "INVOICE", request: { namingFormat: "THEIRS-{pvNo}", isRequired: stored.isRequired ?? null, requiredFor: stored.requiredFor ?? null } });
    },
    shows: (p) => expect.poll(() => settingsDialog(p).getByLabel("Naming format of INVOICE").inputValue()).toBe("THEIRS-{pvNo}"),
  },
  reminders: {
    path: "/admin/reminders",
    ready: (p) => p.locator('[data-slot="reminder-card"]').first().waitFor(),
    change: async () =>
      void (await call("create_reminder_config", {
        request: {
          name: "Reconnect rule",
          tableId: "BankReceipt",
          repeatPattern: "daily",
          triggerTime: "09:15",
          checkWindowMinutes: 60,
          conditionType: "INCOMPLETE_FIELD",
          conditionConfig: { dateField: "depDate", fields: ["party"], lookbackDays: 7 },
          message: "Complete the receipts.",
          isActive: true,
          targetType: "PERMISSION",
          targetIds: [],
        },
      })),
    shows: (p) => p.locator('[data-slot="reminder-card"]', { hasText: "Reconnect rule" }).waitFor(),
  },
  // The rule's logs are open; another administrator's test run logs a check.
  "reminder-logs": {
    path: "/admin/reminders",
    arrange: () => {
      const rule = inner().reminders.configs.find((c: { id: unknown }) => inner().reminders.logs.get(c.id)?.length === 2);
      loggedRule = { id: rule.id, name: rule.name };
    },
    ready: async (p) => {
      await p.locator('[data-slot="reminder-card"]', { hasText: loggedRule.name }).getByRole("button", { name: "View logs" }).click();
      await expect.poll(() => logsOf(p).count()).toBe(2);
    },
    change: async () => void (await call("test_reminder_config", { id: loggedRule.id })),
    shows: (p) => expect.poll(() => logsOf(p).count()).toBe(3),
  },
  "master-data": {
    path: "/admin/master-data",
    arrange: () => {
      const m = inner().fieldMemories.find((f: { tableId: string; linkedColumnId: string | null; isActive: boolean }) => f.tableId === "bank-payments" && f.linkedColumnId && f.isActive);
      memory = { id: m.id, value: m.value };
    },
    ready: (p) => p.locator('[data-slot="memory-chip"]', { hasText: memory.value }).first().waitFor(),
    change: async () => void (await call("update_field_memory", { id: memory.id, request: { value: "Reconnect memo" } })),
    shows: (p) => p.locator('[data-slot="memory-chip"]', { hasText: "Reconnect memo" }).first().waitFor(),
  },
  // The user's own other window rebinds a key.
  shortcuts: {
    path: "/dashboard",
    ready: async (p) => {
      await p.locator('[data-slot="shortcuts-button"]').click();
      await expect.poll(() => shortcutBinding(p, "nav.home").textContent()).not.toBe("Alt + J");
    },
    change: async () => void (await server.control("shortcuts", { name: "Admin", shortcuts: [{ actionId: "nav.home", binding: "Alt+KeyJ" }] })),
    shows: async (p) => void (await expect.poll(() => shortcutBinding(p, "nav.home").textContent()).toBe("Alt + J")),
  },
  "action-inbox": {
    path: "/dashboard",
    ready: async (p) => {
      await p.locator('[data-slot="inbox-button"]').click();
      await p.locator('[data-slot="inbox-sheet"] [data-slot="inbox-item"]').first().waitFor();
    },
    change: async () => void (await server.control("action-item", { title: "Reconnect inbox item", body: "Raised while the window was away." })),
    shows: (p) => p.locator('[data-slot="inbox-sheet"] [data-slot="inbox-item"]', { hasText: "Reconnect inbox item" }).waitFor(),
  },
  // A conflicting line's manual match, searched for a party no record has yet; another
  // administrator enters a payment to it.
  "manual-match": {
    path: "/bank-reconciliation",
    ready: async (p) => {
      await p.getByRole("button", { name: /^Conflict \d+$/ }).click();
      await p.locator("tbody tr[data-row-id]").filter({ hasText: "CHQ PAID" }).first().getByRole("button", { name: "Conflict" }).click();
      await matchDialog(p).getByText(/— showing BP only\.$/).waitFor({ timeout: 60_000 });
      await matchDialog(p).getByPlaceholder("Search party, cheque, ref, amount…").fill("Reconnect Match");
      await matchDialog(p).getByText("No entries found.").waitFor();
    },
    change: async () => void (await call("create_bank_payment", { request: { year: YEAR, favoredTo: "Reconnect Match LLC", paymentType: "TT", amount: 4242 } })),
    shows: (p) => matchDialog(p).locator('[data-slot="candidate"]', { hasText: "Reconnect Match LLC" }).waitFor(),
  },
  // The proposals open; another administrator confirms the first of them.
  "auto-match": {
    path: "/bank-reconciliation",
    ready: async (p) => {
      await p.getByRole("button", { name: "Auto-match preview" }).click({ timeout: 60_000 });
      await autoPreview(p).getByText(/^\d+ auto$/).waitFor();
      autoShown = Number((await autoPreview(p).getByText(/^\d+ auto$/).textContent())!.split(" ")[0]);
    },
    change: async () => {
      const [first] = (inner().commands.get("preview_reconciliation").handler({ params: {}, conn: {} }) as { auto: Rec[] }).auto;
      const match = { statementId: String(first.statementId), entityType: String(first.entityType), entityId: String(first.entityId), matchType: String(first.matchType) };
      await call("confirm_reconciliation", { matches: [match] });
    },
    shows: (p) => autoPreview(p).getByText(`${autoShown - 1} auto`, { exact: true }).waitFor(),
  },
  // A statement picked, its four lines new; while the window is away the import is stored (the
  // window's own, its answer lost in the drop, or another administrator's): none is offered again.
  "statement-import": {
    path: "/bank-reconciliation",
    ready: async (p) => {
      await p.getByRole("button", { name: "Import statement" }).click({ timeout: 60_000 });
      await importDialog(p).getByTestId("statement-file-input").setInputFiles({ name: "jan.xlsx", mimeType: "application/octet-stream", buffer: Buffer.from(sampleStatement("xlsx")) });
      await importDialog(p).getByRole("button", { name: "Import 4 lines" }).waitFor();
    },
    change: async () => {
      const rows = server.received({ command: "preview_bank_statement_import" }).at(-1)!.params.rows;
      await call("import_bank_statement", { rows, sourceFile: "jan.xlsx", fileData: [1], meta: { periodFrom: "2025-01-01T00:00:00.000Z", periodTo: "2025-01-31T00:00:00.000Z", accountNumber: "1012345678901" } });
    },
    shows: async (p) => {
      await importDialog(p).getByRole("button", { name: "Import 0 lines" }).waitFor();
      await importDialog(p).getByText("4 duplicates", { exact: true }).waitFor();
    },
  },
  // A receipt's attach dialog; another administrator makes the bill copy optional.
  "attach-documents": {
    path: "/bank-receipts",
    arrange: () => void (attachReceipt = newest("BANK_RECEIPT")[1]),
    ready: async (p) => {
      await p.locator(`tr[data-row-id="${attachReceipt.id}"]`).getByRole("button", { name: "Upload attachments", exact: true }).click({ timeout: 60_000 });
      await expect.poll(() => billTile(p).textContent()).toContain("*");
    },
    change: async () =>
      void (await call("save_document_config", { mainType: "BANK_RECEIPT", documentType: "BILL_COPY", request: { namingFormat: null, isRequired: false, requiredFor: null } })),
    shows: (p) => expect.poll(() => billTile(p).textContent()).not.toContain("*"),
  },
};

beforeAll(async () => {
  server = await startServer({ seed: true });
  server.addUser({ name: "Dana", pin: "2468", role: "ADMIN" });
  // The seed's waiting notices would cover the top bar after each sign-in.
  for (const n of server.pendingNotifications) for (const id of server.users.keys()) n.readBy.add(id);
  other = await others.connect("2468", { extra: { client_id: "other-window" } });
  for (const kind of ["BANK_PAYMENT", "BANK_RECEIPT", "BANK_DEPOSIT"]) seeded.set(kind, [...records(kind)].sort((a, b) => Number(b.slNo) - Number(a.slNo)));
});
afterAll(async () => {
  others.closeAll();
  await server?.close();
});

describe.concurrent("a view after its window was disconnected", () => {
  // Every row's state is put in place before any window opens: set as a direct change of the
  // server's store, it is pushed to no page, and a view checked against the store meanwhile (the
  // dashboard's sum) would wait for a change it cannot know of.
  beforeAll(async () => {
    for (const view of VIEWS_SHOWING_SERVER_STATE) await ROWS[view].arrange?.();
  });
  it.each(VIEWS_SHOWING_SERVER_STATE.filter((v) => !(v in ALONE)).map((view) => ({ view })))(
    "$view shows what the server holds, changed while the connection was down",
    { retry: 0, timeout: 120_000 },
    async ({ view }) => dropAndChange(view),
  );
});

// Rows whose change every other view's page shows too, run once the others are done.
const ALONE: { readonly [V in ViewShowingServerState]?: string } = {
  "tally-enabled": "Tally posting switched off turns every page's flag columns into plain boxes",
  "statement-import": "the imported lines are last year's, which the reconciliation row shows empty",
};
describe("a view after its window was disconnected, while no other view is checked", () => {
  it.each(Object.keys(ALONE).map((view) => ({ view: view as ViewShowingServerState })))(
    "$view shows what the server holds, changed while the connection was down",
    { timeout: 120_000 },
    async ({ view }) => {
      const tally = structuredClone(inner().tally.settings);
      try {
        await dropAndChange(view);
      } finally {
        Object.assign(inner().tally.settings, tally);
      }
    },
  );
});

async function dropAndChange(view: ViewShowingServerState) {
  const row = ROWS[view];
  if (!row) throw new Error(`no row for ${view}`);
  const { p, token } = await openWindow(row.path, row.storage);
  await row.ready(p);

  // The page's time stands still from the drop until the change is stored: its reconnection
  // waits for the test, which then runs the page's clock until it is signed in again.
  await holdClock(p);
  const before = connectionOf(token)!;
  server.drop({ conn: before.id, terminate: true });
  await row.change();
  const signedInAgain = () => {
    const now = connectionOf(token);
    return !!now && now.id !== before.id && !!now.user;
  };
  await runClockUntilSignedIn(p, RECONNECT_WITHIN_MS, signedInAgain);
  if (!row.clockHeld) await p.clock.resume();
  await row.shows(p);
}

// Every view: where its read waits for other answers before it is drawn, or its pushes were
// followed only once every read was in, `answered` is read first and `held` answered only after
// another administrator's change was pushed (the row's own, or `change` and `shows` here); else
// why no change can come between its answer and its drawing.
type Waiting = {
  answered: string;
  held: string;
  /** Where the push has the page read again, that read's command: answered before the held one. */
  readAgain?: string;
  /** Waits until the held answer is drawn. */
  heldDrawn?(p: Page): Promise<void>;
} & Partial<Pick<Row, "change" | "shows">>;
const WAITING: Record<ViewShowingServerState, Waiting | string> = {
  "activity-feed": "one read, drawn as it comes; a push has it read again",
  "tally-preview": "one read, drawn as it comes; a push has it read again",
  "record-history": "one read, drawn as it comes; a push has it read again",
  users: "one read, drawn as it comes; a push has it read again",
  "backup-settings": "one read, drawn as it comes; follows no pushes",
  "page-settings": "read on opening and after a reconnection; follows no pushes",
  reminders: "one read, drawn as it comes; a push has it read again",
  "master-data": "one read, drawn as it comes; a push has it read again",
  shortcuts: "one read, drawn as it comes; follows no pushes",
  "action-inbox": "one read, drawn as it comes; a push has it read again",
  "tally-enabled": "one read, drawn as it comes; a push of the Tally settings has it read again",
  "reminder-logs": "one read, drawn as it comes; follows no pushes",
  "manual-match": "its reads of every kind and year are drawn together, once all are in; follows no pushes",
  "auto-match": "one read, drawn as it comes; follows no pushes",
  "statement-import": "one read, drawn as it comes; follows no pushes",
  "attach-documents": "one read, drawn as it comes; follows no pushes",
  payments: { answered: "get_bank_payments", held: "get_table_preferences" },
  receipts: { answered: "get_bank_receipts", held: "get_table_preferences" },
  deposits: { answered: "get_bank_daily_deposits", held: "get_table_preferences" },
  dashboard: { answered: "get_bank_payments", held: "get_bank_daily_deposits" },
  reconciliation: { answered: "get_statement_imports", held: "preview_reconciliation" },
  // The sales-cash limit is read first, the date format second.
  "general-settings": {
    answered: "get_app_setting",
    held: "get_app_setting",
    change: async () => void (await call("save_app_setting", { key: "maxSalesCashDateDays", request: { value: "12" } })),
    shows: async (p) => void (await expect.poll(() => p.locator("#maxSalesCashDateDays").inputValue()).toBe("12")),
  },
  // Progress of a run that ended while the status waited for the log.
  "backup-status": {
    answered: "get_backup_status",
    held: "get_backup_logs",
    change: async () => {
      const status = { lastStatus: "failed", lastError: "Disk full while loading" };
      await server.control("backup", { status });
      server.push("BACKUP_PROGRESS", status);
    },
    shows: (p) => p.locator('[data-slot="backup-status"]').getByText("Error: Disk full while loading").waitFor(),
  },
  "tally-settings": {
    answered: "get_tally_settings",
    held: "get_tally_sync_status",
    change: async () => void (await call("save_tally_settings", { request: { ...structuredClone(inner().tally.settings), baseUrl: "http://10.0.0.6:9000" } })),
    readAgain: "get_tally_settings",
    heldDrawn: (p) => p.locator('[data-slot="tally-sync-status"]').waitFor(),
    shows: async (p) => void (await expect.poll(() => p.locator("#tally-baseUrl").inputValue()).toBe("http://10.0.0.6:9000")),
  },
};

// One at a time: the server's scripts hold the next such read of any page.
describe("a view whose read waits for another answer", () => {
  const rows = Object.entries(WAITING).flatMap(([view, w]) => (typeof w === "string" ? [] : [{ view: view as ViewShowingServerState, ...w }]));
  it.each(rows)(
    "$view shows a change pushed after $answered was answered",
    { timeout: 120_000 },
    async ({ view, answered, held, readAgain, heldDrawn, ...own }) => {
      const row = { ...ROWS[view], ...own };
      await row.arrange?.();
      const handler = (command: string) => inner().commands.get(command).handler;
      let release!: () => void;
      const gate = new Promise<void>((resolve) => (release = resolve));
      let wasAnswered!: () => void;
      const firstAnswered = new Promise<void>((resolve) => (wasAnswered = resolve));
      // Told once the answer has gone out (it is sent as the function returns). The first read
      // of a command is scripted first, as both may be of one command.
      const telling = (command: string, told: () => void) => ({ fn: async (ctx: unknown) => [await handler(command)(ctx), setImmediate(told)][0] });
      server.script(answered, telling(answered, wasAnswered), { times: 1 });
      server.script(held, { fn: async (ctx: unknown) => (await gate, handler(held)(ctx)) }, { times: 1 });
      let readAgainAnswered!: () => void;
      const newerRead = new Promise<void>((resolve) => (readAgainAnswered = resolve));
      if (readAgain) server.script(readAgain, telling(readAgain, readAgainAnswered), { times: 1 });
      try {
        const { p } = await openWindow(row.path, row.storage);
        await firstAnswered;
        await row.change();
        if (readAgain) {
          await newerRead;
          // The page has taken that answer in before the held one comes (a frame later).
          await p.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
        }
        release();
        await heldDrawn?.(p);
        await row.shows(p);
      } finally {
        release();
        for (const command of [held, answered, readAgain]) if (command) server.clearScripts(command);
      }
    },
  );
});
