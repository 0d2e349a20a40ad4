// A writing control of every view that shows the server's state, under the two answers that leave
// a write unknown: the page's wait runs out and the answer comes late on the same connection, and
// the connection drops with the server storing the write after it. Each row ends with what the
// page shows beside what the server stored: the settled state, whichever way it was settled.
import type { Page } from "playwright-core";
import { describe } from "vitest";

import type { ViewShowingServerState } from "@/lib/writes/read-again";

import { authsSoFar, connectedAgain, openSignedIn, toast } from "../../nav/e2e/session";
import { expect, noticesRead, PAST_WRITE_WAIT_MS, runClockUntil, startServer, type TestServer } from "../../support/browser";
import { timingSuite } from "../../support/create-timings";
import { rowsInOnePage, showRoute } from "../../support/frame-pages";
import { deleteFromRowMenu, recordRow } from "../../support/record-rows";

const suite = timingSuite();
const YEAR = new Date().getFullYear();

type Ctx = { conn: { ws: { terminate(): void } } };
type Handler = (ctx: unknown) => unknown;
// The test server's in-process parts the rows read.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const inner = (server: TestServer) => server as any;
const handlerOf = (server: TestServer, command: string): Handler => inner(server).commands.get(command).handler;
const admin = (server: TestServer) => [...server.users.values()].find((u) => u.name === "Admin")!;
// A read of the server's as the Admin's page would make it.
const readAs = (server: TestServer, command: string, params: Record<string, unknown> = {}) =>
  handlerOf(server, command)({ server, conn: { id: 0, user: admin(server) }, id: "read", command, params }) as Promise<unknown>;

interface Control {
  control: string;
  command: string;
  path: string;
  /** Puts the server's state as the row needs it, before the page opens; answers what the write acts on. */
  arrange?(server: TestServer): Promise<string>;
  /** The page is ready for the press; answers what the write acts on (a record's id), if the steps need it. */
  ready(p: Page, server: TestServer, mark: string): Promise<string | void>;
  press(p: Page, mark: string): Promise<void>;
  /** Waits until the page shows the write stored. */
  showsStored(p: Page, mark: string): Promise<void>;
  /** The server holds the write. */
  stored(server: TestServer, mark: string): boolean | Promise<boolean>;
  /** The toast that says it was done after all, where the page says so in its own words. */
  done?: string;
}

const accepting = (p: Page) => p.once("dialog", (d) => void d.accept());

const RULE = "Payment narrations";
const storedRule = (server: TestServer, name: string) =>
  (inner(server).reminders.configs as { name: string; isActive: boolean }[]).find((c) => c.name === name);
const card = (p: Page, name: string) => p.locator('[data-slot="reminder-card"]', { hasText: name });

// A record page's delete from a row's menu: the first row listed.
const recordDelete = (kind: string, path: string, command: string, done: string): Control => ({
  control: "row menu Delete",
  command,
  path,
  done,
  ready: async (p) => {
    const first = p.locator("tbody tr[data-row-id]").first();
    await first.waitFor();
    return (await first.getAttribute("data-row-id"))!;
  },
  press: deleteFromRowMenu,
  showsStored: (p, id) => recordRow(p, id).waitFor({ state: "detached" }),
  stored: (server, id) => !(server.recordStore.list(kind, YEAR) as { id: unknown }[]).some((r) => String(r.id) === id),
});

type Rec = Record<string, unknown> & { id: unknown };
const bankEntryBox = (p: Page, id: string) => p.locator(`tr[data-row-id="${id}"] [data-flag-cell="BANK_ENTRY"] [role="checkbox"]`);

const autoPreview = (p: Page) => p.locator('[data-slot="auto-match-preview"]');
const settingsCard = (p: Page, slot: string) => p.locator(`[data-slot="${slot}"]`);
const FEB = `statement-${YEAR}-02.xlsx`;
const pageSettings = (p: Page) => p.getByTestId("page-settings");
const ALLOW_WITHOUT_DOCS = "Allow saving without uploading all required documents";
const memoryChip = (p: Page, value: string) => p.locator('[data-slot="memory-chip"]', { hasText: value }).first();
type Memory = { tableId: string; linkedColumnId: string | null; isActive: boolean; value: string };
const inboxItem = (p: Page, id: string) => p.locator(`[data-slot="inbox-sheet"] [data-slot="inbox-item"][data-id="${id}"]`);
const homeBinding = (p: Page) => p.locator('[data-slot="shortcut-row"][data-action="nav.home"] [data-slot="shortcut-binding"]');

// The views with no writing control of their own to drive here, and why.
const NO_CONTROL_HERE = {
  "activity-feed": "its Undo and Redo are undo writes, driven by the undo tables (activity/e2e/undo-places, unanswered-writes)",
  dashboard: "it only shows the records, documents and undos written from other views",
  "record-history": "it only shows the writes made to a record from its page",
  "tally-enabled": "it only shows what the Tally settings' Save writes (the tally-settings row)",
  "reminder-logs": "it only shows the checks a rule's Test on the reminders page logs",
  "manual-match": "its Confirm is a reconciliation write, settled with the reconciliation page (reconciliation/e2e)",
  "statement-import": "its Import needs a statement file picked; the reconnection table checks it again after a lost answer's drop",
  "attach-documents": "its uploads and attaches are driven by the documents' table of lost answers (documents/e2e/lost-answers)",
} as const satisfies Partial<Record<ViewShowingServerState, string>>;
type ControlView = Exclude<ViewShowingServerState, keyof typeof NO_CONTROL_HERE>;

// A writing control of each view, with what the page shows once its write is stored.
const CONTROLS: Record<ControlView, Control[]> = {
  payments: [recordDelete("BANK_PAYMENT", "/bank-payments", "delete_bank_payment", "Bank payment deleted successfully")],
  receipts: [recordDelete("BANK_RECEIPT", "/bank-receipts", "delete_bank_receipt", "Bank receipt deleted successfully")],
  deposits: [recordDelete("BANK_DEPOSIT", "/bank-daily-deposits", "delete_bank_daily_deposit", "Bank daily deposit deleted successfully")],
  reconciliation: [
    {
      control: "statement file Delete",
      command: "delete_statement_import",
      path: "/bank-reconciliation",
      ready: async (p) => {
        await p.getByRole("button", { name: "Files (2)" }).click();
        await p.getByRole("button", { name: `Delete ${FEB}` }).waitFor();
      },
      press: async (p) => {
        accepting(p);
        await p.getByRole("button", { name: `Delete ${FEB}` }).click();
      },
      showsStored: (p) => p.getByRole("button", { name: `Delete ${FEB}` }).waitFor({ state: "detached" }),
      stored: (server) => ![...inner(server).statements.imports.values()].some((i: { sourceFile: string }) => i.sourceFile === FEB),
    },
  ],
  // Every proposal confirmed: once settled, the dialog offers none of them again.
  "auto-match": [
    {
      control: "auto-match preview Confirm",
      command: "confirm_reconciliation",
      path: "/bank-reconciliation",
      ready: async (p) => {
        await p.getByRole("button", { name: "Auto-match preview" }).click();
        const count = autoPreview(p).getByText(/^\d+ auto$/);
        await count.waitFor();
        return (await count.textContent())!.split(" ")[0];
      },
      press: (p, n) => autoPreview(p).getByRole("button", { name: `Confirm (${n})` }).click(),
      showsStored: async (p, n) => {
        await autoPreview(p).getByRole("button", { name: `Confirm (${n})` }).waitFor({ state: "detached" });
        await autoPreview(p).getByRole("button", { name: "Confirm", exact: true }).waitFor();
      },
      stored: async (server) => ((await readAs(server, "preview_reconciliation")) as { auto: unknown[] }).auto.length === 0,
    },
  ],
  "tally-preview": [
    {
      control: "bank entry Confirm & post",
      command: "tally_post",
      path: "/bank-payments",
      // The newest payment, as one Tally takes: its bank entry not posted yet.
      arrange: async (server) => {
        const [top] = [...(server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[])].sort((a, b) => Number(b.slNo) - Number(a.slNo));
        await server.control("records", { kind: "BANK_PAYMENT", records: [{ ...top, paymentType: "TT", favoredTo: "City Power", amount: 7777, pdcEntry: "", bankEntry: "", bankReconciled: "" }] });
        return String(top.id);
      },
      ready: async (p, _server, id) => {
        await bankEntryBox(p, id).click();
        await p.getByTestId("tally-preview-dialog").getByText("7,777.00").first().waitFor();
      },
      press: (p) => p.getByTestId("tally-preview-dialog").getByRole("button", { name: "Confirm & post" }).click(),
      showsStored: async (p, id) => void (await expect.poll(() => bankEntryBox(p, id).getAttribute("data-state")).toBe("checked")),
      stored: (server, id) => (server.recordStore.list("BANK_PAYMENT", YEAR) as Rec[]).find((r) => String(r.id) === id)?.bankEntry === "Yes",
    },
  ],
  users: [
    {
      control: "user Delete",
      command: "delete_user",
      path: "/admin/users",
      ready: async (p) => {
        await p.locator('[data-slot="user-row"]', { hasText: "Clerk" }).click();
        await p.getByRole("button", { name: "Delete Clerk", exact: true }).waitFor();
      },
      press: async (p) => {
        accepting(p);
        await p.getByRole("button", { name: "Delete Clerk", exact: true }).click();
      },
      showsStored: (p) => p.locator('[data-slot="user-row"]', { hasText: "Clerk" }).waitFor({ state: "detached" }),
      stored: (server) => ![...server.users.values()].some((u) => u.name === "Clerk"),
    },
  ],
  "general-settings": [
    {
      control: "sales-cash days Save",
      command: "save_app_setting",
      path: "/admin/settings",
      ready: async (p) => {
        await p.locator("#maxSalesCashDateDays").waitFor();
        await p.locator("#maxSalesCashDateDays").fill("30");
      },
      press: (p) => p.getByRole("button", { name: "Save Settings" }).click(),
      showsStored: async (p) => void (await expect.poll(() => p.locator("#maxSalesCashDateDays").inputValue()).toBe("30")),
      stored: (server) => server.settings.get("maxSalesCashDateDays") === "30",
    },
  ],
  "tally-settings": [
    {
      control: "Tally settings Save",
      command: "save_tally_settings",
      path: "/admin/settings",
      ready: async (p) => {
        const name = settingsCard(p, "tally-settings-card").locator("#tally-companyName");
        await name.waitFor();
        await name.fill("Settled Trading LLC");
      },
      press: (p) => p.getByRole("button", { name: "Save Tally settings" }).click(),
      showsStored: async (p) =>
        void (await expect.poll(() => settingsCard(p, "tally-settings-card").locator("#tally-companyName").inputValue()).toBe("Settled Trading LLC")),
      stored: (server) => inner(server).tally.settings.companyName === "Settled Trading LLC",
    },
  ],
  "backup-settings": [
    {
      control: "backup settings Save",
      command: "save_backup_settings",
      path: "/admin/settings",
      ready: async (p) => {
        const host = settingsCard(p, "backup-settings-card").locator("#backup-host");
        await expect.poll(() => host.inputValue()).toBe("backup.example.net");
        await host.fill("sftp.settled.example");
      },
      press: (p) => settingsCard(p, "backup-settings-card").getByRole("button", { name: "Save Backup Settings" }).click(),
      showsStored: async (p) =>
        void (await expect.poll(() => settingsCard(p, "backup-settings-card").locator("#backup-host").inputValue()).toBe("sftp.settled.example")),
      stored: (server) => inner(server).backup.settings.sftpHost === "sftp.settled.example",
    },
  ],
  "backup-status": [
    {
      control: "backup log Clear",
      command: "clear_backup_logs",
      path: "/admin/settings",
      ready: (p) => settingsCard(p, "backup-settings-card").locator('[data-slot="backup-log-line"]').first().waitFor(),
      press: (p) => settingsCard(p, "backup-settings-card").getByRole("button", { name: "Clear" }).click(),
      showsStored: (p) => settingsCard(p, "backup-settings-card").locator('[data-slot="backup-log-line"]').first().waitFor({ state: "detached" }),
      stored: async (server) => ((await readAs(server, "get_backup_logs", { limit: 1 })) as unknown[]).length === 0,
    },
  ],
  "page-settings": [
    {
      control: "page settings Save",
      command: "save_page_config",
      path: "/bank-payments",
      ready: async (p) => {
        await p.locator('[data-slot="table-toolbar"]').getByRole("button", { name: "Settings", exact: true }).click();
        await pageSettings(p).getByRole("status").waitFor({ state: "detached" });
        await pageSettings(p).getByRole("checkbox", { name: ALLOW_WITHOUT_DOCS }).click();
      },
      press: (p) => pageSettings(p).getByRole("button", { name: "Save Settings" }).click(),
      showsStored: async (p) => void (await expect.poll(() => pageSettings(p).getByRole("checkbox", { name: ALLOW_WITHOUT_DOCS }).getAttribute("data-state")).toBe("unchecked")),
      stored: (server) => inner(server).pageConfigs.get("bank-payments")?.allowSavingWithoutDocs === false,
    },
  ],
  reminders: [
    {
      control: "reminder active badge",
      command: "update_reminder_config",
      path: "/admin/reminders",
      ready: (p) => card(p, RULE).getByRole("button", { name: "Inactive" }).waitFor(),
      press: (p) => card(p, RULE).getByRole("button", { name: "Inactive" }).click(),
      showsStored: (p) => card(p, RULE).getByRole("button", { name: "Active", exact: true }).waitFor(),
      stored: (server) => storedRule(server, RULE)?.isActive === true,
    },
    {
      control: "reminder delete",
      command: "delete_reminder_config",
      path: "/admin/reminders",
      ready: (p) => card(p, RULE).waitFor(),
      press: async (p) => {
        accepting(p);
        await card(p, RULE).getByRole("button", { name: "Delete" }).click();
      },
      showsStored: (p) => card(p, RULE).waitFor({ state: "detached" }),
      stored: (server) => storedRule(server, RULE) === undefined,
    },
  ],
  "master-data": [
    {
      control: "ledger memory Delete",
      command: "delete_field_memory",
      path: "/admin/master-data",
      // A learned value of a ledger, as the seed has them.
      ready: async (p, server) => {
        const { value } = (inner(server).fieldMemories as Memory[]).find((m) => m.tableId === "bank-payments" && m.linkedColumnId && m.isActive)!;
        await memoryChip(p, value).waitFor();
        return value;
      },
      press: (p, value) => memoryChip(p, value).getByRole("button", { name: "Delete" }).click(),
      showsStored: (p, value) => memoryChip(p, value).waitFor({ state: "detached" }),
      stored: (server, value) => !(inner(server).fieldMemories as Memory[]).some((m) => m.value === value && m.isActive),
    },
  ],
  shortcuts: [
    {
      control: "shortcut rebind",
      command: "save_user_shortcuts",
      path: "/dashboard",
      ready: async (p) => {
        await p.locator('[data-slot="shortcuts-button"]').click();
        await expect.poll(() => homeBinding(p).textContent()).not.toBe("Alt + J");
      },
      press: async (p) => {
        await homeBinding(p).click();
        await p.keyboard.press("Alt+j");
      },
      showsStored: async (p) => void (await expect.poll(() => homeBinding(p).textContent()).toBe("Alt + J")),
      stored: (server) => (inner(server).shortcuts.get(admin(server).id) ?? []).some((s: { actionId: string; binding: string }) => s.actionId === "nav.home" && s.binding === "Alt+KeyJ"),
    },
  ],
  "action-inbox": [
    {
      control: "inbox item Done",
      command: "clear_action_items",
      path: "/dashboard",
      ready: async (p) => {
        await p.locator('[data-slot="inbox-button"]').click();
        const first = p.locator('[data-slot="inbox-sheet"] [data-slot="inbox-item"]').first();
        await first.waitFor();
        return (await first.getAttribute("data-id"))!;
      },
      press: (p, id) => inboxItem(p, id).getByRole("button", { name: "Done" }).click(),
      showsStored: (p, id) => inboxItem(p, id).waitFor({ state: "detached" }),
      stored: async (server, id) => !((await readAs(server, "get_action_items", { limit: 1000 })) as { id: unknown }[]).some((i) => String(i.id) === id),
    },
  ],
};

interface Timing {
  timing: string;
  /** The row name's short word for it. */
  short: string;
  drive(p: Page, server: TestServer, c: Control, mark: string): Promise<void>;
}

const NO_ANSWER_YET = "The server has not answered yet";
const DONE_AFTER_ALL = "Done after all";

const TIMINGS: Timing[] = [
  {
    timing: "the wait runs out, then the answer comes late",
    short: "late answer",
    drive: async (p, server, c, mark) => {
      let release!: () => void;
      const gate = new Promise<void>((r) => (release = r));
      const real = handlerOf(server, c.command);
      server.script(c.command, { fn: async (ctx: Ctx) => (await gate, real(ctx)) }, { times: 1 });
      await c.press(p, mark);
      await server.waitForCommand(c.command);
      // The wait counts from when the page sees the request leave, which on a busy machine may
      // come after a long jump of the clock: a second at a time until it says it has no answer.
      await runClockUntil(p, PAST_WRITE_WAIT_MS, () => toast(p, NO_ANSWER_YET).isVisible());
      await toast(p, NO_ANSWER_YET).waitFor();
      release();
    },
  },
  {
    timing: "the connection drops and the server stores it after",
    short: "stored after a drop",
    drive: async (p, server, c, mark) => {
      const real = handlerOf(server, c.command);
      const auths = authsSoFar(server);
      server.script(c.command, { fn: (ctx: Ctx) => (ctx.conn.ws.terminate(), real(ctx)) }, { times: 1 });
      await c.press(p, mark);
      await server.waitForCommand(c.command);
      await toast(p, NO_ANSWER_YET).waitFor();
      await connectedAgain(p, server, auths);
      // Past the server's own wait for it, a second at a time until a read of what it changed
      // tells (one long jump could run out the toast that says so).
      await runClockUntil(p, 30_500, () => toast(p, c.done ?? DONE_AFTER_ALL).isVisible());
    },
  },
];

type Row = { name: string; c: Control; t: Timing };

// A page's rows run one after another on a seeded server of the page's own, the pages beside each
// other: two pages per timing, the controls dealt out to them in turn. So a control's two rows
// write to two servers, and the statement file's Delete and the auto-match Confirm to two (the one
// takes away the lines the other would confirm, the other keeps the file from being deleted).
const CONTROL_LIST = Object.entries(CONTROLS).flatMap(([view, controls]) => controls.map((c) => ({ view, c })));
const PAGES = TIMINGS.flatMap((t) =>
  [0, 1].map((half) => ({
    name: `one page per half of the controls: ${t.timing} (${half + 1} of 2)`,
    rows: CONTROL_LIST.filter((_, i) => i % 2 === half).map(({ view, c }): Row => ({ name: `${view} ${c.command}, ${t.short}`, c, t })),
  })),
);

describe("a page write whose answer did not come shows what the server stored", () => {
  for (const { name, rows } of PAGES) {
    rowsInOnePage(suite, {
      name,
      rows,
      title: (row) => row.name,
      server: async () => noticesRead(await startServer({ seed: true })),
      // The server's scripts and log back to normal; the page is on the row's route anew once arranged.
      tidy: async ({ server }) => (await server.control("reset"), true),
      run: async (page, { c, t }) => {
        const server = page.server;
        const arranged = (await c.arrange?.(server)) ?? "";
        const p = await showRoute(suite, page, c.path, () => openSignedIn(suite, "Admin", c.path, { clock: true, width: 1600 }));
        const mark = (await c.ready(p, server, arranged)) ?? arranged;
        await t.drive(p, server, c, mark);
        await c.showsStored(p, mark);
        expect(await c.stored(server, mark)).toBe(true);
        await toast(p, c.done ?? DONE_AFTER_ALL).waitFor();
        expect(server.received({ command: c.command })).toHaveLength(1);
      },
    });
  }
});
