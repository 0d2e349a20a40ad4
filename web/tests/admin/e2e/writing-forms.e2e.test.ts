// Two administrators in two windows on every form that writes (WRITING_FORMS), or two windows of
// one user where the form is kept per user: the other saves a
// field before this one opens the form (their change reaches this window), or while this one has
// it open (their change never reaches this window: a lost push). The other's change of another
// field survives this one's save; where both changed the same field, this one is told once, with
// nothing sent (and told again by the push of a later save of theirs), and their next save
// replaces the other's value. Each row ends with what the server
// stores and what both windows show. A form whose save may go out while the other saves another
// field has rows for that too, once with another administrator and once with the same user in a
// second window of this one's (sharing its storage): a whole-record save that put back the other's
// value says so, naming the field and who saved it, and one press saves their value again. One
// browser serves every row; the rows of one form run one after another on a test server and two
// windows of their own (see keptGroup), each row with
// records of its own and the form's one stored copy put back as the row starts, as most forms have
// one stored copy and every saved form is pushed to every window; the forms run side by side.
import type { Locator, Page } from "playwright-core";
import { describe } from "vitest";

import { BACKUP_FIELD_LABELS } from "@/lib/admin/backup";
import { EDITABLE, WRITING_FORM_IDS, WRITING_FORMS, type WritingForm } from "@/lib/admin/forms";
import { DATE_FORMAT_KEY, SALES_CASH_KEY } from "@/lib/admin/general-settings";
import { permissionField, permissionFields } from "@/lib/admin/permissions";
import { REMINDER_FIELD_LABELS } from "@/lib/admin/reminders";
import { TALLY_FIELD_LABELS } from "@/lib/admin/tally-settings";
import { formatCombo } from "@/lib/shortcuts/combo";
import type { User } from "@/lib/server-api";

import { expect, type TestServer } from "../../support/browser";
import { keptGroup, keptSuite } from "./kept-pages";
import { toast } from "./window";

const suite = keptSuite();

interface Conn {
  id: number;
  user?: { name: string };
}
const conns = (server: TestServer) => [...(server as unknown as { conns: Map<number, Conn> }).conns.values()];

/** Makes the row's server ready. */
async function prepare(server: TestServer, n: number): Promise<void> {
  // The row's ledger, offered for payments, for the master data form.
  await server.control("tally-settings", { settings: { paymentGroups: ["Sundry Creditors"], receiptGroups: ["Sundry Debtors"] } });
  await server.control("tally-ledgers", { ledgers: [{ name: ledgerOf(n), parentGroup: "Sundry Creditors", closingBalance: 100 * n }] });
  // The seed's waiting notices would cover the top bar after each sign-in of the row's administrators.
  server.pendingNotifications.splice(0);
}

let pins = 6000;
// The group's earlier rows may have added the user already.
const addAdmin = (server: TestServer, name: string, role: "ADMIN" | "USER" = "ADMIN") =>
  [...server.users.values()].find((u) => u.name === name) ?? server.addUser({ name, pin: String(pins++), role });
const note = (p: Page) => p.locator('[data-slot="changed-by-another"]');

/** Writes of `command` sent from `who`'s windows. */
const sentBy = (server: TestServer, who: string, command: string) => {
  const mine = new Set(conns(server).filter((c) => c.user?.name === who).map((c) => c.id));
  return server.received({ command }).filter((r) => mine.has(r.conn)).length;
};

interface Field {
  /** Opens the form where it is not open and puts the value in. */
  set(p: Page, value: string): Promise<void>;
  shown(p: Page): Promise<string | null>;
  stored(): string;
}

/** One row's copy of a form: its records made, its windows' path, its two fields. */
interface Form {
  path: string;
  ready(p: Page): Promise<void>;
  save(p: Page, field: "x" | "y"): Promise<void>;
  /** The toast of a save; none where the save itself waits until it is sent or held. */
  saved?: RegExp;
  /** The start of what a held save says. */
  notSaved?: string;
  /** The command a save sends. */
  write: string;
  /** The field the other administrator changes: as stored first, theirs, this one's. */
  x: Field & { theirs: string; mine: string; shownTheirs?: string; shownMine?: string; again?: { theirs: string; shown: string } };
  /** The field this administrator changes where the other changed another. */
  y: Field & { mine: string };
  /** Said instead of the note when the other already made this one's change (a click saves at once). */
  alreadyDone?: string;
  /** A save sends the whole record: what it says when it put back the other's change of x made while it was out, and the value x held before. */
  putBack?: { said: string; stored: string; savedAgain: RegExp };
}

interface Driver {
  /** The other's save reaches an open window by itself. */
  pushed: boolean;
  /** A change saved before this one opens the form is in the form when it opens. */
  seesBefore: boolean;
  /** Kept per user: both windows are one user's. */
  oneUser?: boolean;
  /** A change is its save: there is no form open with a change not yet saved. */
  savesAtOnce?: boolean;
  /** Where both windows changed the same field, this one's later change is stored, untold. */
  lastWins?: boolean;
  /** Makes the row's copy of the form for `me`, who is already a user. */
  make(n: number, server: TestServer, me: string): Form;
  /** Has rows for a save in flight while the other saves another field. */
  inFlight?: boolean;
}

const box = (selector: string) => ({
  set: (p: Page, v: string) => p.locator(selector).fill(v),
  shown: (p: Page) => p.locator(selector).inputValue(),
});

// ---- reminders: the rule's trigger time (the other also switches it off) and its message ----

const reminders = (server: TestServer) => (server as unknown as { reminders: { configs: Record<string, unknown>[]; nextId: number } }).reminders;
const editor = (p: Page) => p.locator('[data-slot="reminder-editor"]');
async function reminderEditor(p: Page, name: string) {
  if (!(await editor(p).isVisible())) {
    await p.locator('[data-slot="reminder-card"]', { hasText: name }).getByRole("button", { name: "Edit" }).click();
  }
  await editor(p).waitFor();
  return editor(p);
}
function reminderForm(n: number, server: TestServer): Form {
  const name = `Rule-${n}-check`;
  const r = reminders(server);
  const id = r.nextId++;
  r.configs.push({
    id, name, tableId: "BankDailyDeposit", repeatPattern: "daily", triggerTime: "17:30", checkWindowMinutes: 60, conditionType: "NO_ENTRY_TODAY",
    conditionConfig: { dateField: "date" }, message: `Deposits of row ${n}`, isActive: true, targetType: "PERMISSION", targetIds: [],
  });
  const rule = () => r.configs.find((c) => c.id === id)!;
  const card = (p: Page) => p.locator('[data-slot="reminder-card"]', { hasText: name });
  return {
    path: "/admin/reminders",
    ready: (p) => card(p).waitFor(),
    save: (p) => editor(p).getByRole("button", { name: "Save Changes" }).click(),
    saved: /Reminder updated/,
    write: "update_reminder_config",
    x: {
      set: async (p, v) => {
        const e = await reminderEditor(p, name);
        await e.locator("#reminder-time").fill(v);
        if (v === "18:45") await e.getByRole("checkbox", { name: "Active" }).click();
      },
      shown: async (p) => {
        if (await editor(p).isVisible()) {
          const on = await editor(p).getByRole("checkbox", { name: "Active" }).getAttribute("aria-checked");
          return `${await editor(p).locator("#reminder-time").inputValue()} ${on === "true" ? "on" : "off"}`;
        }
        const text = (await card(p).textContent()) ?? "";
        return `${/(\d\d:\d\d) ·/.exec(text)?.[1]} ${/Inactive/.test(text) ? "off" : "on"}`;
      },
      stored: () => `${rule().triggerTime} ${rule().isActive ? "on" : "off"}`,
      theirs: "18:45",
      mine: "19:15",
      shownTheirs: "18:45 off",
      shownMine: "19:15 off",
      again: { theirs: "18:50", shown: "18:50 off" },
    },
    y: {
      set: async (p, v) => (await reminderEditor(p, name)).locator("#reminder-message").fill(v),
      shown: async (p) =>
        (await editor(p).isVisible())
          ? editor(p).locator("#reminder-message").inputValue()
          : ((await card(p).locator("p.italic").textContent()) ?? "").replace(/^“|”$/g, ""),
      stored: () => String(rule().message),
      mine: `Enter the deposits of row ${n} today`,
    },
  };
}

// ---- master data: two learned values of the row's own ledger ----

const ledgerOf = (n: number) => `Row ${n} Supplies LLC`;
function masterDataForm(n: number, server: TestServer): Form {
  const ledger = ledgerOf(n);
  const learn = (value: string) =>
    server.rememberField({ tableId: "bank-payments", columnId: "description", value, linkedColumnId: "favoredTo", linkedValue: ledger }).id;
  const ids = [learn(`Paper of row ${n}`), learn(`Toner of row ${n}`)];
  const chip = (p: Page, i: number) =>
    p.locator('[data-slot="ledger-memory-section"][data-filter="payment"] [data-slot="ledger-memory-row"]', { hasText: ledger }).locator('[data-slot="memory-chip"]').nth(i);
  const field = (i: number): Field => ({
    set: async (p, v) => {
      if ((await chip(p, i).getAttribute("data-state")) !== "editing") await chip(p, i).getByRole("button", { name: "Edit" }).click();
      await chip(p, i).getByLabel("Edit value").fill(v);
    },
    shown: async (p) =>
      (await chip(p, i).getAttribute("data-state")) === "editing" ? chip(p, i).getByLabel("Edit value").inputValue() : chip(p, i).locator("span.truncate").textContent(),
    stored: () => server.fieldMemories.find((m) => m.id === ids[i])!.value,
  });
  return {
    path: "/admin/master-data",
    ready: (p) => chip(p, 1).waitFor(),
    save: (p) => p.getByLabel("Edit value").press("Enter"),
    saved: /Updated/,
    write: "update_field_memory",
    x: { ...field(0), theirs: `Copy paper of row ${n}`, mine: `A4 paper of row ${n}`, again: { theirs: `Bond paper of row ${n}`, shown: `Bond paper of row ${n}` } },
    y: { ...field(1), mine: `Laser toner of row ${n}` },
  };
}

// ---- users and permissions: the row's own user; a click saves ----

const tab = (p: Page, name: string) => p.getByRole("tab", { name }).click();
function permissionsForm(n: number, server: TestServer): Form {
  const name = `Target-${n}-user`;
  const target = addAdmin(server, name, "USER");
  const user = () => server.users.get(Number(target.id))!;
  const entry = (tableId: string) => user().permissions.find((e) => e.tableId === tableId);
  const amount = (p: Page) => p.locator('[role="tabpanel"] [data-slot="column-tile"][data-column="amount"]');
  return {
    path: "/admin/users",
    ready: async (p) => {
      await p.locator('[data-slot="user-row"]', { hasText: name }).click();
      await p.locator('[data-slot="permissions"]', { hasText: name }).waitFor();
    },
    // Choosing the tab is the editing; the click saves.
    save: (p, field) => (field === "x" ? p.getByRole("button", { name: "Can Delete" }).click() : amount(p).click()),
    saved: /(Delete permission (granted|revoked)|Permissions updated)/,
    write: "save_user_permissions",
    x: {
      set: (p) => tab(p, "Bank Receipts"),
      shown: async (p) => (await tab(p, "Bank Receipts"), p.getByRole("button", { name: "Can Delete" }).getAttribute("aria-pressed")),
      stored: () => String(entry("bank-receipts")?.canDelete ?? true),
      theirs: "false",
      mine: "true",
    },
    y: {
      set: (p) => tab(p, "Bank Payments"),
      shown: async (p) => (await tab(p, "Bank Payments"), amount(p).getAttribute("data-ticked")),
      stored: () => String(!entry("bank-payments") || (entry("bank-payments")!.allowedColumns as string[]).includes("amount")),
      mine: "false",
    },
    alreadyDone: `Another administrator has already revoked the delete right on Bank Receipts for ${name}.`,
    putBack: {
      said: "Your save put back a change it did not make. Can Delete on Bank Receipts: another administrator saved “off” while your save was on its way; the server holds “on” again.",
      stored: "true",
      savedAgain: /Permissions put back/,
    },
  };
}

// ---- the settings page's three forms, each one stored copy ----

const backup = (server: TestServer) => (server as unknown as { backup: { settings: Record<string, unknown>; secrets: Record<string, unknown> } }).backup;
// The backup settings as the server was seeded, put back as a row of the group starts.
const seededBackup = new WeakMap<TestServer, { settings: Record<string, unknown>; secrets: Record<string, unknown> }>();
function backupAsSeeded(server: TestServer) {
  const b = backup(server);
  const seeded = seededBackup.get(server);
  if (!seeded) seededBackup.set(server, structuredClone({ settings: b.settings, secrets: b.secrets }));
  else {
    Object.assign(b.settings, structuredClone(seeded.settings));
    Object.assign(b.secrets, structuredClone(seeded.secrets));
  }
}

const tallyForm = (_n: number, server: TestServer): Form => {
  server.tally.settings = { ...server.tally.settings, baseUrl: "http://127.0.0.1:9000", companyName: "Velk Trading LLC" };
  return {
    path: "/admin/settings",
    ready: (p) => expect.poll(() => p.locator("#tally-companyName").inputValue()).toBe("Velk Trading LLC"),
    save: (p) => p.getByRole("button", { name: "Save Tally settings" }).click(),
    saved: /Tally settings saved/,
    write: "save_tally_settings",
    x: { ...box("#tally-baseUrl"), stored: () => String(server.tally.settings.baseUrl), theirs: "http://10.0.0.5:9000", mine: "http://10.0.0.7:9000", again: { theirs: "http://10.0.0.6:9000", shown: "http://10.0.0.6:9000" } },
    y: { ...box("#tally-companyName"), stored: () => String(server.tally.settings.companyName), mine: "Northstar Trading LLC" },
    putBack: {
      said: "Your save put back a change it did not make. Tally URL: another administrator saved “http://10.0.0.5:9000” while your save was on its way; the server holds “http://127.0.0.1:9000” again.",
      stored: "http://127.0.0.1:9000",
      savedAgain: /Tally settings saved/,
    },
  };
};

const chooseFormat = async (p: Page, pattern: string) => {
  await p.locator("#dateFormat").click();
  await p.getByRole("option", { name: pattern, exact: true }).click();
};
const generalForm = (_n: number, server: TestServer): Form => {
  server.settings.set("maxSalesCashDateDays", "7");
  server.settings.set("dateFormat", "dd/MM/yyyy");
  return {
    path: "/admin/settings",
    ready: (p) => expect.poll(() => p.locator("#maxSalesCashDateDays").inputValue()).toBe("7"),
    save: (p) => p.getByRole("button", { name: "Save Settings", exact: true }).click(),
    saved: /Settings saved successfully/,
    write: "save_app_setting",
    x: { set: chooseFormat, shown: (p) => p.locator("#dateFormat").textContent(), stored: () => String(server.settings.get("dateFormat")), theirs: "dd-MM-yy", mine: "yyyy-MM-dd", again: { theirs: "yyyy/MM/dd", shown: "yyyy/MM/dd" } },
    y: { ...box("#maxSalesCashDateDays"), stored: () => String(server.settings.get("maxSalesCashDateDays")), mine: "30" },
  };
};

const backupForm = (_n: number, server: TestServer): Form => {
  backupAsSeeded(server);
  return {
    path: "/admin/settings",
    ready: (p) => expect.poll(() => p.locator("#backup-host").inputValue()).toBe("backup.example.net"),
    save: (p) => p.getByRole("button", { name: "Save Backup Settings" }).click(),
    saved: /Backup settings saved successfully/,
    write: "save_backup_settings",
    x: { ...box("#backup-host"), stored: () => String(backup(server).settings.sftpHost), theirs: "sftp.other.example", mine: "sftp.mine.example" },
    y: { ...box("#backup-schedule"), stored: () => String(backup(server).settings.schedule), mine: "0 4 * * *" },
    putBack: {
      said: "Your save put back a change it did not make. SFTP Host: another administrator saved “sftp.other.example” while your save was on its way; the server holds “backup.example.net” again.",
      stored: "backup.example.net",
      savedAgain: /Backup settings saved successfully/,
    },
  };
};

// ---- the payments table's page settings dialog: a naming format (the other also turns the
// serial numbers' yearly restart off) and the saving without documents ----

async function settingsDialog(p: Page) {
  const dialog = p.getByTestId("page-settings");
  if (!(await dialog.isVisible())) {
    await p.locator('[data-slot="table-toolbar"]').getByRole("button", { name: "Settings", exact: true }).click();
  }
  await dialog.getByRole("checkbox", { name: "Restart Serial Number Every Year" }).waitFor();
  await dialog.getByRole("status").waitFor({ state: "detached" });
  return dialog;
}
async function invoiceFormat(p: Page) {
  const dialog = await settingsDialog(p);
  const format = dialog.getByLabel("Naming format of INVOICE");
  if (!(await format.isVisible())) await dialog.getByRole("button", { name: /INVOICE/ }).click();
  return format;
}
const dialogBox = async (p: Page, label: string) => (await settingsDialog(p)).getByRole("checkbox", { name: label, exact: true });
const pageSettingsForm = (_n: number, server: TestServer): Form => {
  server.pageConfigs.set("bank-payments", { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: true } });
  const invoice = () => server.documentConfigs.get("BANK_PAYMENT")!.get("INVOICE")!;
  invoice().namingFormat = "INV-{pvNo}-{date}";
  const page = () => server.pageConfigs.get("bank-payments")!;
  return {
    path: "/bank-payments",
    ready: async (p) => void (await p.locator('[data-slot="table-toolbar"]').waitFor()),
    save: async (p) => (await settingsDialog(p)).getByRole("button", { name: "Save Settings" }).click(),
    saved: /Settings saved successfully/,
    write: "save_document_config",
    x: {
      set: async (p, v) => {
        await (await invoiceFormat(p)).fill(v);
        if (v.startsWith("THEIRS")) await (await dialogBox(p, "Restart Serial Number Every Year")).click();
      },
      shown: async (p) => {
        const restart = await (await dialogBox(p, "Restart Serial Number Every Year")).getAttribute("aria-checked");
        return `${await (await invoiceFormat(p)).inputValue()} restart=${restart}`;
      },
      stored: () => `${invoice().namingFormat} restart=${page().slNoConfig.restartEveryYear}`,
      theirs: "THEIRS-{pvNo}",
      mine: "MINE-{pvNo}",
      shownTheirs: "THEIRS-{pvNo} restart=false",
      shownMine: "MINE-{pvNo} restart=false",
    },
    y: {
      set: async (p) => (await dialogBox(p, "Allow saving without uploading all required documents")).click(),
      shown: async (p) => (await dialogBox(p, "Allow saving without uploading all required documents")).getAttribute("aria-checked"),
      stored: () => String(page().allowSavingWithoutDocs),
      mine: "true",
    },
  };
};

// ---- the keyboard shortcuts, one list per user: Go to Dashboard and Go to Bank Payments; the
// binding recorded is the save ----

const dialog = async (p: Page) => {
  const d = p.getByRole("dialog", { name: "Keyboard Shortcuts" });
  if (!(await d.isVisible())) await p.locator('[data-slot="shortcuts-button"]').click();
  await d.waitFor();
  return d;
};
const binding = async (p: Page, actionId: string) => (await dialog(p)).locator(`[data-slot="shortcut-row"][data-action="${actionId}"] [data-slot="shortcut-binding"]`);
function shortcutsForm(_n: number, server: TestServer, user: string): Form {
  // The user's list as a new user's: an earlier row of the group saved to it.
  (server as unknown as { shortcuts: Map<number, unknown> }).shortcuts.delete([...server.users.values()].find((u) => u.name === user)!.id);
  const stored = (actionId: string, fallback: string) => () =>
    formatCombo((server as unknown as { shortcuts: Map<number, Array<{ actionId: string; binding: string }>> }).shortcuts
      .get([...server.users.values()].find((u) => u.name === user)!.id)
      ?.find((b) => b.actionId === actionId)?.binding ?? fallback);
  // What each window is to record for each field, pressed by its save.
  const pending = new Map<Page, Partial<Record<"x" | "y", string>>>();
  const field = (actionId: string, key: "x" | "y"): Field => ({
    set: async (p, v) => void pending.set(p, { ...pending.get(p), [key]: v }),
    shown: async (p) => (await binding(p, actionId)).textContent(),
    stored: stored(actionId, actionId === "nav.home" ? "Alt+KeyH" : "Alt+Digit2"),
  });
  let windows = 0;
  return {
    path: "/dashboard",
    // The window has read the user's list.
    ready: async () => {
      windows += 1;
      await expect.poll(() => sentBy(server, user, "get_user_shortcuts")).toBeGreaterThanOrEqual(windows);
    },
    save: async (p, key) => {
      const sent = sentBy(server, user, "save_user_shortcuts");
      const told = await toast(p, "Not saved").count();
      await (await binding(p, key === "x" ? "nav.home" : "nav.payments")).click();
      await p.keyboard.press(pending.get(p)![key]!.replace(/ \+ (\w)$/, (_, k: string) => `+${k.toLowerCase()}`));
      await expect.poll(async () => sentBy(server, user, "save_user_shortcuts") > sent || (await toast(p, "Not saved").count()) > told).toBe(true);
    },
    notSaved: "Not saved: another window of yours changed Go to Dashboard",
    write: "save_user_shortcuts",
    x: { ...field("nav.home", "x"), theirs: "Alt + J", mine: "Alt + K" },
    y: { ...field("nav.payments", "y"), mine: "Alt + P" },
  };
}

// ---- the payments table's column layout, one per user: the widths of Ref and CHEQUE, each set
// by dragging its handle and saved a second after ----

function tablePreferencesForm(_n: number, server: TestServer, user: string): Form {
  const userId = () => [...server.users.values()].find((u) => u.name === user)!.id;
  const prefs = () => (server as unknown as { tablePreferences: Map<string, { settings: { columnSizing?: Record<string, number> } }> }).tablePreferences;
  // The user's layout as a new user's: an earlier row of the group saved to it.
  prefs().delete(`${userId()}|bank-payments`);
  const th = (p: Page, column: string) => p.locator(`th[data-column-id="${column}"]`);
  const width = async (p: Page, column: string) => (await th(p, column).evaluate((el) => (el as HTMLElement).style.width)).replace("px", "");
  const sends = () => sentBy(server, user, "save_table_preferences");
  // The saves sent before the last drag: its own goes a second after it, maybe before save() looks.
  let before = 0;
  const field = (column: string): Field => ({
    set: async (p, v) => {
      before = sends();
      await th(p, column).scrollIntoViewIfNeeded();
      const h = (await th(p, column).locator('[data-slot="column-resizer"]').boundingBox())!;
      const by = Number(v) - Number(await width(p, column));
      await p.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
      await p.mouse.down();
      await p.mouse.move(h.x + h.width / 2 + by, h.y + h.height / 2, { steps: 4 });
      await p.mouse.up();
      await expect.poll(() => width(p, column)).toBe(v);
    },
    shown: (p) => width(p, column),
    stored: () => String(prefs().get(`${userId()}|bank-payments`)?.settings.columnSizing?.[column]),
  });
  return {
    path: "/bank-payments",
    // The window has read the stored layout, and the first window has saved the table's first
    // layout, so no save of it comes between.
    ready: async (p) => {
      await th(p, "ref").waitFor();
      await expect.poll(sends).toBeGreaterThanOrEqual(1);
    },
    // The drag was the change: its save goes a second after.
    save: async () => void (await expect.poll(sends).toBeGreaterThan(before)),
    write: "save_table_preferences",
    x: { ...field("ref"), theirs: "190", mine: "230" },
    y: { ...field("chequeNo"), mine: "180" },
  };
}

// Every form that writes has its driver here: a form added to the list and not here fails the table.
const DRIVERS: Record<WritingForm, Driver> = {
  reminders: { pushed: true, seesBefore: true, make: reminderForm },
  // Each setting is saved under its own key: a save in flight sends only this one's.
  generalSettings: { pushed: true, seesBefore: true, inFlight: true, make: generalForm },
  tallySettings: { pushed: true, seesBefore: true, inFlight: true, make: tallyForm },
  backupSettings: { pushed: true, seesBefore: true, inFlight: true, make: backupForm },
  masterData: { pushed: true, seesBefore: true, make: masterDataForm },
  userPermissions: { pushed: true, seesBefore: true, inFlight: true, make: permissionsForm },
  // The dialog reads the settings each time it opens; no push reaches it while open.
  pageSettings: { pushed: false, seesBefore: true, make: pageSettingsForm },
  // No push tells of a shortcut save, and the list is read once per window.
  shortcuts: { pushed: false, seesBefore: false, oneUser: true, savesAtOnce: true, make: shortcutsForm },
  // Read once as the table shows; a width both windows set is the one set last.
  tablePreferences: { pushed: false, seesBefore: false, oneUser: true, savesAtOnce: true, lastWins: true, make: tablePreferencesForm },
};

type Other = "another field" | "the same field";
type When = "before this one opened the form" | "while this one had it open" | "while this one's save was out";
type By = "another administrator" | "the same user in another window";
const VARIANTS: Array<{ other: Other; when: When; by?: By }> = [
  { other: "another field", when: "before this one opened the form" },
  { other: "another field", when: "while this one had it open" },
  { other: "the same field", when: "before this one opened the form" },
  { other: "the same field", when: "while this one had it open" },
  { other: "another field", when: "while this one's save was out", by: "another administrator" },
  { other: "another field", when: "while this one's save was out", by: "the same user in another window" },
  // Found only by this one's read before its save (the push lost): the user's own other window, so named.
  { other: "the same field", when: "while this one had it open", by: "the same user in another window" },
];

// Form by form: a form's rows run one after another in its two windows, the forms side by side.
let rowCount = 0;
const ROWS_OF = (id: WritingForm) =>
  VARIANTS.filter((v) => !(DRIVERS[id].savesAtOnce && v.when === "while this one had it open"))
    .filter((v) => (v.when !== "while this one's save was out" && !v.by) || DRIVERS[id].inFlight)
    .map((v) => ({ id, title: WRITING_FORMS[id].title, ...v }));

describe.concurrent("two administrators on every form that writes", () => {
  for (const formId of WRITING_FORM_IDS) {
    keptGroup(
      suite,
      `${WRITING_FORMS[formId].title}, its rows in two windows`,
      ROWS_OF(formId),
      (row) => `${row.title}: ${row.by ?? "the other"} changed ${row.other} ${row.when}`,
      async ({ id, other, when, by }, open) => {
        const driver = DRIVERS[id];
        expect(driver, `no driver for the form ${id}`).toBeDefined();
        const server = suite.server;
        const n = ++rowCount;
        await prepare(server, n);
        const oneUser = driver.oneUser || by === "the same user in another window";
        const [me, them] = [`Ann-${id}-admin`, oneUser ? `Ann-${id}-admin` : `Ben-${id}-admin`];
        addAdmin(server, me);
        if (them !== me) addAdmin(server, them);
        const form = driver.make(n, server, me);
        const savedIn = async (p: Page) => void (form.saved && (await p.locator("[data-sonner-toast]", { hasText: form.saved }).waitFor()));
        const same = other === "the same field";
        const field = same ? form.x : form.y;
        const mine = same ? form.x.mine : form.y.mine;
        const theirsShown = form.x.shownTheirs ?? form.x.theirs;
        const mineShown = same ? (form.x.shownMine ?? form.x.mine) : form.y.mine;

        const a = await open(me, form.path);
        await form.ready(a);
        // The same user's other window shares this one's storage, as two windows of the program do.
        const b = by === "the same user in another window" ? await a.context().newPage() : await open(them, form.path);
        if (b.url() === "about:blank") await b.goto(a.url());
        await form.ready(b);
        const otherSaves = async () => {
          await form.x.set(b, form.x.theirs);
          await form.save(b, "x");
          await savedIn(b);
        };

        if (when === "while this one's save was out") {
          // This one's save of y is held on the way; the other's save of x lands first and is
          // put back by it.
          await field.set(a, mine);
          const sent = sentBy(server, me, form.write);
          await server.control("script", { command: form.write, reply: { delayMs: 3000 }, times: 1 });
          await form.save(a, "y");
          await expect.poll(() => sentBy(server, me, form.write)).toBe(sent + 1);
          await otherSaves();
          await savedIn(a);
          if (!form.putBack) {
            // Only this one's change went out: the other's stays, and nothing is said of it.
            expect({ x: form.x.stored(), y: form.y.stored() }).toEqual({ x: theirsShown, y: form.y.mine });
            expect(sentBy(server, me, form.write)).toBe(sent + (them === me ? 2 : 1));
            await expect.poll(() => form.x.shown(a)).toBe(theirsShown);
            expect(await a.locator("[data-sonner-toast]", { hasText: /put back|another|other window/i }).count()).toBe(0);
            if (them === me) await b.close();
            return;
          }
          const put = by === "the same user in another window" ? { ...form.putBack, said: form.putBack.said.replace("another administrator", "your other window") } : form.putBack;
          await toast(a, put.said.slice(0, 40)).waitFor();
          expect(await toast(a, put.said.slice(0, 40)).locator("[data-title]").textContent()).toBe(put.said);
          expect({ x: form.x.stored(), y: form.y.stored() }).toEqual({ x: put.stored, y: form.y.mine });
          // The window shows what the server holds, never their value it no longer holds.
          await expect.poll(() => form.x.shown(a)).toBe(put.stored);
          if (them === me) {
            // The other window is told too: which field was put back is this window's to say.
            const told = b.locator("[data-sonner-toast]", { hasText: "An earlier save reached the server after your later one" });
            await told.waitFor();
            expect(await told.locator("[data-description]").textContent()).toBe(
              "Your other window's save reached the server after this window's later one and may have put back what you saved here. The form shows what the server holds now.",
            );
            await expect.poll(() => form.x.shown(b)).toBe(put.stored);
          }
          // One press puts their value back, this one's change kept.
          await toast(a, put.said.slice(0, 40)).getByRole("button", { name: "Put their value back" }).click();
          await a.locator("[data-sonner-toast]", { hasText: put.savedAgain }).last().waitFor();
          await expect.poll(() => form.x.stored()).toBe(theirsShown);
          expect({ x: form.x.stored(), y: form.y.stored() }).toEqual({ x: theirsShown, y: form.y.mine });
          // This one's two saves, and the other window's one where it is this user's.
          expect(sentBy(server, me, form.write)).toBe(sent + (them === me ? 3 : 2));
          await expect.poll(() => form.x.shown(a)).toBe(theirsShown);
          await expect.poll(() => form.x.shown(b)).toBe(theirsShown);
          if (them === me) {
            expect(await a.getByText(/another (administrator|user)/i).count()).toBe(0);
            await b.close();
          }
          return;
        }
        if (when === "while this one had it open") {
          // Pushes to this one's window are lost on the way.
          server.losePushes({ user: me });
          await field.set(a, mine);
          await otherSaves();
        } else {
          await otherSaves();
          if (driver.pushed) await expect.poll(() => form.x.shown(a)).toBe(theirsShown);
          await field.set(a, mine);
        }
        const sentBefore = sentBy(server, me, form.write);
        await form.save(a, same ? "x" : "y");

        const told = same && !driver.lastWins && (when === "while this one had it open" || !driver.seesBefore);
        const otherWindow = by === "the same user in another window";
        // The other window's save is the user's own, so named; pushes reach both its windows again.
        if (otherWindow) server.losePushes({ user: me, lose: false });
        if (told && form.alreadyDone) {
          // The change is already stored: said, and nothing sent.
          const done = otherWindow ? form.alreadyDone.replace("Another administrator", "Your other window") : form.alreadyDone;
          await toast(a, done).waitFor();
          if (otherWindow) await b.close();
          expect(sentBy(server, me, form.write)).toBe(sentBefore);
          expect(form.x.stored()).toBe(theirsShown);
          await expect.poll(() => form.x.shown(a)).toBe(theirsShown);
          return;
        }
        if (told) {
          // Held once: this one is told the other's value, and nothing goes out.
          await note(a).filter({ hasText: form.x.theirs }).waitFor();
          await toast(a, form.notSaved ?? `Not saved: ${otherWindow ? "your other window" : "another administrator"} changed`).waitFor();
          if (otherWindow) expect(await a.getByText(/another (administrator|user)/i).count()).toBe(0);
          expect(sentBy(server, me, form.write)).toBe(sentBefore);
          expect(form.x.stored()).toBe(theirsShown);
          expect(await form.x.shown(a)).toBe(mineShown);
          const again = form.x.again;
          if (again && driver.pushed) {
            // The other saves again, and this window hears of it while it still holds its own value:
            // the note follows their value, and the field keeps this one's.
            server.losePushes({ user: me, lose: false });
            await form.x.set(b, again.theirs);
            await form.save(b, "x");
            await expect.poll(() => form.x.stored()).toBe(again.shown);
            await note(a).filter({ hasText: again.theirs }).waitFor();
            expect(await form.x.shown(a)).toBe(mineShown);
          }
          await form.save(a, "x");
        }
        await savedIn(a);
        await note(a).waitFor({ state: "detached" });

        if (same) {
          expect(form.x.stored()).toBe(mineShown);
          await expect.poll(() => form.x.shown(a)).toBe(mineShown);
          if (driver.pushed) await expect.poll(() => form.x.shown(b)).toBe(mineShown);
        } else {
          expect({ x: form.x.stored(), y: form.y.stored() }).toEqual({ x: theirsShown, y: form.y.mine });
          await expect.poll(() => form.x.shown(a)).toBe(theirsShown);
          await expect.poll(() => form.y.shown(a)).toBe(form.y.mine);
          expect(await form.x.shown(b)).toBe(theirsShown);
          if (driver.pushed) await expect.poll(() => form.y.shown(b)).toBe(form.y.mine);
        }
        if (otherWindow) await b.close();
        // Two windows and up to four saves: a row beside two others on a busy machine takes minutes.
      },
      { timeout: 180_000, width: 1600 },
    );
  }
});

// A box holding the focus is this administrator's: the other's save waits outside it, they are
// told, and their keys go on from what the box showed (the selected stored value typed over).
interface HeldRow {
  name: string;
  /** Makes the row's records; the form's path, how it is made ready and saved. */
  make(server: TestServer): { path: string; ready(p: Page): Promise<void>; box(p: Page): Locator; save(p: Page): Promise<void>; saved?: RegExp; stored(): string };
  shown: string;
  theirs: string;
  mine: string;
  /** Puts the user's value in the focused box (over the selected stored value). */
  type?(box: Locator, value: string): Promise<void>;
  /** How the other's save reaches this window where no push tells of it. */
  reach?(server: TestServer, who: string): void;
  /** The other save is this user's own, from their other window: so named, field by field. */
  oneUser?: { said: string };
}

const tallyBox = (field: string): HeldRow["make"] => (server) => {
  const form = tallyForm(0, server);
  return { path: form.path, ready: form.ready, box: (p) => p.locator(`#tally-${field}`), save: (p) => form.save(p, "x"), saved: form.saved, stored: () => String(server.tally.settings[field]) };
};
const HELD: HeldRow[] = [
  {
    name: "the TT charge, its 10 selected",
    make: (server) => {
      server.tally.settings = { ...server.tally.settings, ttChargeAmount: 10 };
      return tallyBox("ttChargeAmount")(server);
    },
    shown: "10",
    theirs: "15",
    mine: "12",
  },
  ...([undefined, { said: "Your other window changed this form: Trigger Time is now 18:40" }] as const).map((oneUser, i) => ({
    name: `a reminder's trigger time${oneUser ? ", saved in the user's other window" : ""}`,
    oneUser,
    make: (server: TestServer): ReturnType<HeldRow["make"]> => {
      const form = reminderForm(i === 0 ? 0 : 900, server);
      const name = i === 0 ? "Rule-0-check" : "Rule-900-check";
      return {
        path: form.path,
        ready: async (p) => void (await reminderEditor(p, name)),
        box: (p) => editor(p).locator("#reminder-time"),
        save: (p) => form.save(p, "x"),
        saved: form.saved,
        stored: () => String(reminders(server).configs.find((c) => c.name === name)!.triggerTime),
      };
    },
    shown: "17:30",
    theirs: "18:40",
    mine: "19:15",
    // A time box takes its value whole.
    type: (box: Locator, value: string) => box.fill(value),
  })),
  {
    name: "a learned value, saved in the user's other window",
    make: (server) => {
      const form = masterDataForm(0, server);
      const chip = (p: Page) =>
        p.locator('[data-slot="ledger-memory-section"][data-filter="payment"] [data-slot="ledger-memory-row"]', { hasText: ledgerOf(0) }).locator('[data-slot="memory-chip"]').first();
      return {
        path: form.path,
        ready: async (p) => {
          await form.ready(p);
          await chip(p).getByRole("button", { name: "Edit" }).click();
          await chip(p).getByLabel("Edit value").waitFor();
        },
        box: (p) => chip(p).getByLabel("Edit value"),
        save: (p) => form.save(p, "x"),
        saved: form.saved,
        stored: () => form.x.stored(),
      };
    },
    shown: "Paper of row 0",
    theirs: "Copy paper of row 0",
    mine: "A4 paper of row 0",
    oneUser: { said: "Your other window changed this form: Value is now Copy paper of row 0" },
  },
  {
    name: "the backup's local retention, its 7 selected",
    make: (server) => {
      Object.assign(backup(server).settings, { retentionLocalDays: 7 });
      const form = backupForm(0, server);
      return {
        path: form.path,
        ready: form.ready,
        box: (p) => p.locator("#backup-retention-local"),
        save: (p) => form.save(p, "x"),
        saved: form.saved,
        stored: () => String(backup(server).settings.retentionLocalDays),
      };
    },
    shown: "7",
    theirs: "30",
    mine: "12",
    // No push tells of a backup save: the window reads the settings again once connected again.
    reach: (server, who) => {
      for (const c of conns(server)) if (c.user?.name === who) server.drop({ conn: c.id, terminate: true });
    },
  },
];

describe.concurrent("another administrator's save while a box of the form holds the focus", () => {
  keptGroup(suite, "one pair of windows", HELD, "$name: the box keeps what it showed and the typed value is stored", async (row, open) => {
    const server = suite.server;
    await prepare(server, 0);
    const form = row.make(server);
    const [me, them] = ["Ann-h-admin", "Ben-h-admin"];
    addAdmin(server, me);
    addAdmin(server, them);
    const a = await open(me, form.path);
    await form.ready(a);
    // The same user's other window shares this one's storage, as two windows of the program do.
    const b = row.oneUser ? await a.context().newPage() : await open(them, form.path);
    if (b.url() === "about:blank") await b.goto(a.url());
    await form.ready(b);

    await form.box(a).focus();
    await a.keyboard.press("ControlOrMeta+a");
    await form.box(b).fill(row.theirs);
    await form.save(b);
    await b.locator("[data-sonner-toast]", { hasText: form.saved }).waitFor();
    row.reach?.(server, me);
    if (row.oneUser) {
      // Said whole: the user's own other window, never another administrator.
      await toast(a, "Your other window changed this form").waitFor();
      expect(await toast(a, "Your other window changed this form").locator("[data-title]").textContent()).toBe(row.oneUser.said);
    } else await toast(a, "Another administrator changed this form").waitFor();
    expect(await form.box(a).inputValue()).toBe(row.shown);
    // Still in the box (some boxes have no id).
    await expect.poll(() => form.box(a).evaluate((el) => el === document.activeElement)).toBe(true);
    if (row.type) await row.type(form.box(a), row.mine);
    else await a.keyboard.type(row.mine);
    await form.save(a);
    await a.locator("[data-sonner-toast]", { hasText: form.saved }).waitFor();
    expect(form.stored()).toBe(row.mine);
    if (row.oneUser) await b.close();
  }, { width: 1600 });
});

// Every editable control of every form that writes names the field it edits, the one way the
// focus hold reads (`fieldProps`): a control not named is never held, and another administrator's
// save is written into it while the user is in it. Each form is opened with its optional parts
// shown.
interface Controls {
  path: string;
  /** Makes the row's records and opens the form's optional parts in the window. */
  open(server: TestServer, n: number): { ready(p: Page): Promise<void> };
  known(field: string): boolean;
  /** Fields whose controls must be among those found (the form was opened far enough). */
  shows: string[];
  /** Controls of no field: typed and sent, never read back, so nothing can arrive for them. */
  free?: string[];
}

const among = (fields: readonly string[]) => (f: string) => fields.includes(f);
const CONTROLS: Record<WritingForm, Controls | string> = {
  reminders: {
    path: "/admin/reminders",
    open: (server, n) => {
      const r = reminders(server);
      const name = `Rule-${n}-fields`;
      r.configs.push({
        id: r.nextId++, name, tableId: "BankDailyDeposit", repeatPattern: "custom", customIntervalDays: 3, triggerTime: "17:30", checkWindowMinutes: 60,
        conditionType: "INCOMPLETE_FIELD", conditionConfig: { dateField: "date", fields: [], lookbackDays: 7 }, message: "Fields", isActive: true, targetType: "USERS", targetIds: [],
      });
      return {
        ready: async (p) => {
          // The users to notify are read after the editor opens; Active is the one checkbox before.
          const e = await reminderEditor(p, name);
          await expect.poll(() => e.getByRole("checkbox").count()).toBeGreaterThan(1);
        },
      };
    },
    known: among(Object.keys(REMINDER_FIELD_LABELS)),
    shows: ["name", "tableId", "targetType", "targetIds", "repeatPattern", "customIntervalDays", "triggerTime", "checkWindowMinutes", "conditionType", "dateField", "lookbackDays", "message", "isActive"],
  },
  generalSettings: {
    path: "/admin/settings",
    open: () => ({ ready: (p) => p.locator("#maxSalesCashDateDays").waitFor() }),
    known: among([SALES_CASH_KEY, DATE_FORMAT_KEY]),
    shows: [SALES_CASH_KEY, DATE_FORMAT_KEY],
  },
  tallySettings: {
    path: "/admin/settings",
    open: (server) => {
      server.tally.settings = { ...server.tally.settings, bankNames: [{ code: "CBD", name: "Commercial Bank of Dubai" }] };
      return { ready: (p) => p.getByLabel("Bank short code").waitFor() };
    },
    known: among(Object.keys(TALLY_FIELD_LABELS)),
    shows: Object.keys(TALLY_FIELD_LABELS),
  },
  backupSettings: {
    path: "/admin/settings",
    open: () => ({ ready: (p) => expect.poll(() => p.locator("#backup-host").inputValue()).toBe("backup.example.net") }),
    known: among(Object.keys(BACKUP_FIELD_LABELS)),
    shows: Object.keys(BACKUP_FIELD_LABELS),
    free: ["backup-password", "backup-key", "backup-passphrase"],
  },
  masterData: {
    path: "/admin/master-data",
    open: (server, n) => {
      server.rememberField({ tableId: "bank-payments", columnId: "description", value: `Paper of row ${n}`, linkedColumnId: "favoredTo", linkedValue: ledgerOf(n) });
      return {
        ready: async (p) => {
          const chip = p.locator('[data-slot="ledger-memory-row"]', { hasText: ledgerOf(n) }).locator('[data-slot="memory-chip"]').first();
          await chip.getByRole("button", { name: "Edit" }).click();
          await chip.getByLabel("Edit value").waitFor();
        },
      };
    },
    known: among(["value"]),
    shows: ["value"],
  },
  userPermissions: {
    path: "/admin/users",
    open: (server, n) => {
      const name = `Target-${n}-fields`;
      addAdmin(server, name, "USER");
      return {
        ready: async (p) => {
          await p.locator('[data-slot="user-row"]', { hasText: name }).click();
          await p.locator('[data-slot="permissions"]', { hasText: name }).getByRole("checkbox").first().waitFor();
        },
      };
    },
    known: (f) => f in permissionFields({ id: 0, name: "", role: "USER", isActive: true, permissions: [] } as unknown as User),
    shows: [permissionField("bank-payments", { column: "amount" })],
  },
  pageSettings: "its dialog reads the settings when it opens and takes no push while open, so nothing arrives for a box the user is in",
  shortcuts: "a binding is recorded from the keys pressed on its button and saved at once: there is no box for anything to arrive into",
  tablePreferences: "the layout is changed by dragging the columns' grips and handles: there is no box for anything to arrive into",
};

const CONTROL_ROWS = WRITING_FORM_IDS.flatMap((id) => {
  const c = CONTROLS[id];
  return typeof c === "string" ? [] : [{ id, title: WRITING_FORMS[id].title, c }];
});

describe.concurrent("every editable control of a form that writes names its field", () => {
  keptGroup(suite, "one window", CONTROL_ROWS, "$title", async ({ id, c }, open) => {
    const server = suite.server;
    const n = 100 + ++rowCount;
    await prepare(server, n);
    const me = "Ann-c-admin";
    addAdmin(server, me);
    const { ready } = c.open(server, n);
    const p = await open(me, c.path);
    await ready(p);
    const found = await p.locator(`[data-writing-form="${id}"]`).evaluateAll(
      (roots, editable) =>
        roots
          .flatMap((r) => [...r.querySelectorAll<HTMLInputElement>(editable)])
          .filter((el) => !el.readOnly && el.type !== "hidden" && el.getAttribute("aria-hidden") !== "true")
          .map((el) => ({ control: el.id || el.getAttribute("aria-label") || el.outerHTML.slice(0, 120), form: el.getAttribute("data-form"), field: el.getAttribute("data-field") })),
      EDITABLE,
    );
    const unnamed = found.filter((x) => !c.free?.includes(x.control) && (x.form !== id || x.field === null || !c.known(x.field)));
    expect(unnamed).toEqual([]);
    const named = new Set(found.map((x) => x.field));
    expect(c.shows.filter((f) => !named.has(f))).toEqual([]);
  }, { width: 1600 });
});
