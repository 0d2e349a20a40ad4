// Every administration form against the read it would write over: while that read is out (the
// first one, or the one after Retry) or has failed, no write button is on, no field shows a value
// that was not read, and nothing is written. Reads are held by the server until the test lets
// them go, so each state lasts as long as the test looks at it. A form's rows run one after another
// in one window (see keptGroup), the forms side by side; the server form's and the login page's
// rows each open a window of their own, with a bridge configured for the row.
import type { Locator, Page } from "playwright-core";

import { signIn } from "../../nav/e2e/session";
import { expect, newDouble, saveShot, type NativeDouble, type TestServer } from "../../support/browser";
import { keptGroup, keptSuite, type OpenWindow } from "./kept-pages";
import { SHOTS } from "./window";

const suite = keptSuite();

type Params = Record<string, unknown>;

/** The next answers of a read: failed or held until released, in the order asked for. */
interface Steer {
  fail(): void;
  hold(): void;
  release(): void;
  /** How many of the steered reads have been asked so far. */
  asked(): number;
}

const READ_FAILURE = "The store is busy";

function plan() {
  const queue: Array<"fail" | "hold"> = [];
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  // Answers the read as told; the usual answer once the plan has run out.
  const step = async () => {
    const next = queue.shift();
    if (next === "fail") throw new Error(READ_FAILURE);
    if (next === "hold") await held;
  };
  return { queue, step, release: () => release() };
}

// A server command, steered only where `match` holds (the same command may read other things).
function serverRead(command: string, match: (params: Params) => boolean = () => true): Steer {
  const p = plan();
  const server = suite.server as unknown as { commands: Map<string, { handler: (ctx: unknown) => unknown }> };
  const usual = server.commands.get(command)!.handler;
  suite.server.script(command, {
    fn: async (ctx: { params: Params }) => {
      if (match(ctx.params)) await p.step();
      return usual(ctx);
    },
  });
  return {
    fail: () => p.queue.push("fail"),
    hold: () => p.queue.push("hold"),
    release: p.release,
    asked: () => suite.server.received({ command }).filter((r) => match(r.params)).length,
  };
}

// A native command of the window's bridge, steered from the next call on.
function nativeRead(double: NativeDouble, command: string): Steer {
  const p = plan();
  const from = double.calls.length;
  double.commands = {
    ...double.commands,
    [command]: async () => {
      await p.step();
      return { ...double.config };
    },
  };
  return {
    fail: () => p.queue.push("fail"),
    hold: () => p.queue.push("hold"),
    release: p.release,
    asked: () => double.calls.slice(from).filter((c) => c.cmd === command).length,
  };
}

interface Form {
  name: string;
  /** Steers the read, then opens the form (in the row's window); the page is returned once it is there to look at. */
  open(steerFirst: (s: Steer) => void, window: OpenWindow): Promise<{ p: Page; read: Steer }>;
  /** The form's own part of the page. */
  card: string;
  /** The buttons that write what the read brings. */
  writes: string[];
  /** Fields that would show a value: none while the read has not succeeded. */
  values(p: Page): Locator;
  /** The read's values shown. */
  loaded(p: Page): Promise<void>;
  /** What was written, and what is stored, to compare before and after. */
  written(): unknown[];
  stored(): unknown;
}

// The form's loading state: its own, or the page's spinner while the page's first reads are out.
const pending = (form: Form, p: Page) => p.locator(`${form.card} [data-slot="read-pending"], [data-slot="page-loading"]`).first();
const failure = (form: Form, p: Page) => p.locator(`${form.card} :is([data-slot="load-error"], [data-slot="error-display"])`);
const hasKey = (key: string) => (params: Params) => params.key === key;
const byId = (p: Page, id: string) => p.locator(`#${id}`);
const sent = (...commands: string[]) => () => suite.server.receivedLog.filter((r) => commands.includes(String(r.command)));

// A window on the dashboard that moves to the page by its link, so that the native reads of
// starting up are not the ones steered.
async function viaLink(link: string, command: string, steerFirst: (s: Steer) => void, double: NativeDouble) {
  const p = await suite.open(double);
  await signIn(p, suite.site.url, "Admin", "/dashboard");
  const read = nativeRead(double, command);
  steerFirst(read);
  await p.getByRole("link", { name: link }).click();
  return { p, read };
}

const url = () => `ws://127.0.0.1:${suite.server.port}/ws`;
// The server form's window double, by the test's own server (the forms' tests run side by side).
const serverDoubles = new WeakMap<TestServer, NativeDouble>();
const serverDouble = () => serverDoubles.get(suite.server)!;
const withConfig = () => {
  const double = newDouble({ server_url: url(), db_path: "D:/velk/db", logs_dir: "D:/velk/logs", silent_update: true });
  double.native = { connected: true, url: url(), error: null };
  serverDoubles.set(suite.server, double);
  return double;
};

// Opens an administration page with one server read steered.
async function page(window: OpenWindow, path: string, command: string, steerFirst: (s: Steer) => void, match?: (params: Params) => boolean) {
  const read = serverRead(command, match);
  steerFirst(read);
  return { p: await window("Admin", path), read };
}

const FORMS: Form[] = [
  {
    name: "sales cash",
    open: async (s, w) => {
      suite.server.settings.set("maxSalesCashDateDays", "9");
      return page(w, "/admin/settings", "get_app_setting", s, hasKey("maxSalesCashDateDays"));
    },
    card: '[data-slot="sales-cash-card"]',
    writes: ["Save Settings"],
    values: (p) => byId(p, "maxSalesCashDateDays"),
    loaded: async (p) => expect.poll(() => byId(p, "maxSalesCashDateDays").inputValue()).toBe("9"),
    written: sent("save_app_setting"),
    stored: () => [...suite.server.settings.entries()],
  },
  {
    name: "date format",
    open: (s, w) => page(w, "/admin/settings", "get_app_setting", s, hasKey("dateFormat")),
    card: '[data-slot="date-format-card"]',
    // The date format is written by the sales-cash card's button.
    writes: ["Save Settings"],
    values: (p) => byId(p, "dateFormat"),
    loaded: async (p) => expect.poll(() => byId(p, "dateFormat").textContent()).toBe("dd/MM/yyyy"),
    written: sent("save_app_setting"),
    stored: () => [...suite.server.settings.entries()],
  },
  {
    name: "Tally",
    open: (s, w) => page(w, "/admin/settings", "get_tally_settings", s),
    card: '[data-slot="tally-settings-card"]',
    writes: ["Save Tally settings", "Test connection", "Sync ledgers"],
    values: (p) => p.locator('[data-slot="tally-settings-card"] input'),
    loaded: async (p) => byId(p, "tally-baseUrl").waitFor(),
    written: sent("save_tally_settings", "test_tally_connection", "start_tally_ledger_sync"),
    stored: () => structuredClone(suite.server.tally.settings),
  },
  {
    name: "backup",
    open: (s, w) => page(w, "/admin/settings", "get_backup_settings", s),
    card: '[data-slot="backup-settings-card"]',
    writes: ["Save Backup Settings", "Back Up Now", "Test SFTP"],
    values: (p) => p.locator('[data-slot="backup-settings-card"] :is(input, textarea, [role="combobox"])'),
    loaded: async (p) => expect.poll(() => byId(p, "backup-host").inputValue()).toBe("backup.example.net"),
    written: sent("save_backup_settings", "run_backup_now", "test_backup_connection"),
    stored: () => {
      const b = (suite.server as unknown as { backup: { settings: unknown; secrets: unknown } }).backup;
      return structuredClone([b.settings, b.secrets]);
    },
  },
  {
    name: "server",
    open: (s) => viaLink("Server Connection", "get_app_config", s, withConfig()),
    card: "main",
    writes: ["Save Configuration"],
    // The box stays, for connecting; what it would save is not claimed.
    values: (p) => p.getByText("No server configured"),
    loaded: async (p) => expect.poll(() => byId(p, "serverUrl").inputValue()).toBe(url()),
    written: () => serverDouble().calls.filter((c) => c.cmd === "save_app_config"),
    stored: () => structuredClone(serverDouble().config),
  },
  {
    name: "reminders",
    open: (s, w) => page(w, "/admin/reminders", "get_reminder_configs", s),
    card: "main",
    writes: ["Edit", "Delete", "Active"],
    values: (p) => p.locator('[data-slot="reminder-card"]').or(p.getByText("No reminder rules configured")),
    loaded: async (p) => p.locator('[data-slot="reminder-card"]', { hasText: "Daily Deposit Entry" }).waitFor(),
    written: sent("update_reminder_config", "delete_reminder_config", "create_reminder_config"),
    stored: () => structuredClone((suite.server as unknown as { reminders: { configs: unknown[] } }).reminders.configs),
  },
  {
    name: "master data",
    open: async (s, w) => {
      await suite.server.control("tally-settings", { settings: { paymentGroups: ["Sundry Creditors"], receiptGroups: [], extraLedgers: [] } });
      await suite.server.control("tally-ledgers", { ledgers: [{ name: "Al Noor Trading", parentGroup: "Sundry Creditors", closingBalance: -25000 }] });
      suite.server.fieldMemories.splice(0);
      suite.server.rememberField({ tableId: "bank-payments", columnId: "description", value: "Office rent", linkedColumnId: "favoredTo", linkedValue: "Al Noor Trading" });
      return page(w, "/admin/master-data", "get_all_field_memories", s);
    },
    card: '[data-slot="master-data-page"]',
    writes: ["Edit", "Delete"],
    values: (p) => p.locator('[data-slot="memory-chip"]').or(p.getByText("No description yet")),
    loaded: async (p) => p.locator('[data-slot="memory-chip"]', { hasText: "Office rent" }).waitFor(),
    written: sent("update_field_memory", "delete_field_memory"),
    stored: () => structuredClone(suite.server.fieldMemories),
  },
  {
    name: "users and permissions",
    open: (s, w) => page(w, "/admin/users", "get_users", s),
    card: "main",
    writes: ["Delete Clerk", "Can Delete"],
    values: (p) => p.locator('[data-slot="user-row"]').or(p.getByText("No users created yet")),
    loaded: async (p) => p.locator('[data-slot="user-row"]', { hasText: "Clerk" }).waitFor(),
    written: sent("create_user", "delete_user", "save_user_permissions"),
    stored: () => structuredClone([...suite.server.users.values()].map(({ pinHash: _h, ...u }) => u)),
  },
];

/** The write buttons of the form that are there and on. */
async function writesOn(form: Form, p: Page): Promise<string[]> {
  const on: string[] = [];
  for (const name of form.writes) {
    for (const b of await p.getByRole("button", { name, exact: true }).all()) {
      if ((await b.isVisible()) && (await b.isEnabled())) {
        on.push(name);
        break;
      }
    }
  }
  return on;
}

async function expectHeldBack(form: Form, p: Page) {
  expect(await writesOn(form, p)).toEqual([]);
  expect(await form.values(p).count()).toBe(0);
}

// After the read: its values shown and every write button on, so the checks above looked at
// the right buttons; and nothing was written meanwhile.
async function expectLoaded(form: Form, p: Page, before: unknown) {
  await form.loaded(p);
  await expect.poll(() => writesOn(form, p)).toEqual(form.writes);
  expect(form.written()).toEqual([]);
  expect(form.stored()).toEqual(before);
}

interface Row {
  title: string;
  run(form: Form, window: OpenWindow): Promise<void>;
}

const READ_ROWS: Row[] = [
  {
    title: "while the first read is out: a loading state, no write button on, nothing written",
    run: async (form, window) => {
      const { p, read } = await form.open((s) => s.hold(), window);
      const before = form.stored();
      await expect.poll(() => read.asked()).toBe(1);
      await pending(form, p).waitFor();
      await expectHeldBack(form, p);
      if (form.name === "backup") {
        await p.locator(form.card).scrollIntoViewIfNeeded();
        await saveShot(p, SHOTS, "backup-card-slow-read.png");
      }
      read.release();
      await expectLoaded(form, p, before);
    },
  },
  {
    title: "after a failed read: the failure with Retry, no write button on, nothing written",
    run: async (form, window) => {
      const { p } = await form.open((s) => s.fail(), window);
      const before = form.stored();
      await failure(form, p).filter({ hasText: READ_FAILURE }).waitFor();
      await expectHeldBack(form, p);
      expect(form.written()).toEqual([]);
      expect(form.stored()).toEqual(before);
    },
  },
  {
    title: "while the read after Retry is out: a loading state again, no write button on, nothing written",
    run: async (form, window) => {
      const { p, read } = await form.open((s) => (s.fail(), s.hold()), window);
      const before = form.stored();
      await failure(form, p).filter({ hasText: READ_FAILURE }).waitFor();
      await failure(form, p).getByRole("button", { name: "Retry" }).click();
      await expect.poll(() => read.asked()).toBe(2);
      await pending(form, p).waitFor();
      expect(await failure(form, p).count()).toBe(0);
      await expectHeldBack(form, p);
      read.release();
      await expectLoaded(form, p, before);
    },
  },
];

for (const form of FORMS) keptGroup(suite, `${form.name} form against its read`, READ_ROWS, (row) => row.title, (row, window) => row.run(form, window), { inApp: true });

const configured = (native: boolean) => {
  const double = newDouble({ server_url: url(), db_path: "D:/velk/db", logs_dir: "D:/velk/logs", silent_update: true });
  double.native = { connected: native, url: native ? url() : null, error: null };
  return double;
};
const saves = (double: NativeDouble) => double.calls.filter((c) => c.cmd === "save_app_config");

// Each in a window of its own: the bridge's configuration is the row's.
const LOGIN_ROWS: Array<Omit<Row, "run"> & { run(): Promise<void> }> = [
  {
    title: "while the first read is out: the start-up splash, no form, nothing written",
    run: async () => {
      const double = configured(true);
      const before = structuredClone(double.config);
      const read = nativeRead(double, "get_app_config");
      read.hold();
      const p = await suite.open(double);
      await p.goto(`${suite.site.url}/login`);
      await expect.poll(() => read.asked()).toBeGreaterThan(0);
      await p.getByText("Initializing application...").or(p.getByText("Connecting to server...")).first().waitFor();
      expect(await p.locator("#serverUrl, #pin").count()).toBe(0);
      read.release();
      await p.locator("#pin").waitFor();
      expect(saves(double)).toEqual([]);
      expect(double.config).toEqual(before);
    },
  },
  {
    title: "after a failed read: the address is asked for, and connecting writes nothing over the configuration not read",
    run: async () => {
      const double = configured(false);
      const before = structuredClone(double.config);
      double.refuse = { get_app_config: READ_FAILURE };
      const p = await suite.open(double);
      await p.goto(`${suite.site.url}/login`);
      await p.locator("#serverUrl").fill(url());
      await p.getByRole("button", { name: "Connect to Server" }).click();
      // The card after the connection comes once the save was tried.
      await p.locator("#pin").waitFor();
      expect(saves(double)).toEqual([]);
      expect(double.config).toEqual(before);
    },
  },
  {
    title: "the save after connecting waits for its own read and passes the other values back",
    run: async () => {
      const double = configured(false);
      const p = await suite.open(double);
      await p.goto(`${suite.site.url}/login`);
      await expect.poll(() => p.locator("#serverUrl").inputValue()).toBe(url());
      const read = nativeRead(double, "get_app_config");
      read.hold();
      await p.getByRole("button", { name: "Connect to Server" }).click();
      await expect.poll(() => read.asked()).toBe(1);
      expect(saves(double)).toEqual([]);
      read.release();
      await p.locator("#pin").waitFor();
      expect(saves(double)).toHaveLength(1);
      expect(double.config).toEqual({ server_url: url(), db_path: "D:/velk/db", attachments_path: null, logs_dir: "D:/velk/logs", silent_update: true });
    },
  },
];

keptGroup(suite, "login page against the configuration it would write over", LOGIN_ROWS, (row) => row.title, (row) => row.run());
