// Two administrators in two windows change the same settings form. Whatever the other saved
// before this one started editing, or while this one was editing, is still stored after this
// one's save of another field; where both changed the same field, the later one is told before
// their value replaces the other's. One browser and one server serve every case.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { browserSuite, saveShot, startServer, type BrowserSuite, type TestServer } from "../../support/browser";
import { openSignedIn, PINS } from "../../nav/e2e/session";
import { SHOTS, toast } from "./window";

const shared = browserSuite();
let server: TestServer;
const suite: BrowserSuite = {
  get browser() {
    return shared.browser;
  },
  get site() {
    return shared.site;
  },
  get server() {
    return server;
  },
  open: (double, options) => shared.open(double, options),
};

// The second administrator, signed in as the first one is.
const DANA = "Dana";
const open = (who: string, path: string) => openSignedIn(suite, who as keyof typeof PINS, path, { width: 1600 });

interface Backup {
  settings: Record<string, unknown>;
}
const backup = () => (server as unknown as { backup: Backup }).backup;
const clerk = () => [...server.users.values()].find((u) => u.name === "Clerk")!;
const note = (p: Page) => p.locator('[data-slot="changed-by-another"]');

interface Field {
  set(p: Page, value: string): Promise<void>;
  shown(p: Page): Promise<unknown>;
  stored(): unknown;
}

interface Form {
  name: string;
  path: string;
  /** Another administrator's save reaches an open window by itself. */
  pushed: boolean;
  reset(): void;
  ready(p: Page): Promise<void>;
  save(p: Page, field: "x" | "y"): Promise<void>;
  saved: { x: string; y: string };
  /** The field the other administrator changes: its values before, theirs, and this one's. */
  x: Field & { theirs: string; mine?: string };
  /** The field this administrator changes. */
  y: Field & { mine: string };
}

const box = (selector: string): Omit<Field, "stored"> => ({
  set: (p, v) => p.locator(selector).fill(v),
  shown: (p) => p.locator(selector).inputValue(),
});

const chooseFormat = async (p: Page, pattern: string) => {
  await p.locator("#dateFormat").click();
  await p.getByRole("option", { name: pattern, exact: true }).click();
};

// The page settings dialog of the payments table, opened when it is not.
async function settingsDialog(p: Page) {
  const dialog = p.getByTestId("page-settings");
  if (!(await dialog.isVisible())) {
    await p.locator('[data-slot="table-toolbar"]').getByRole("button", { name: "Settings", exact: true }).click();
  }
  await dialog.getByRole("checkbox", { name: "Restart Serial Number Every Year" }).waitFor();
  await dialog.getByRole("status").waitFor({ state: "detached" });
  return dialog;
}
// The naming format box of the invoice, its entry expanded when it is not.
async function invoiceFormat(p: Page) {
  const dialog = await settingsDialog(p);
  const format = dialog.getByLabel("Naming format of INVOICE");
  if (!(await format.isVisible())) await dialog.getByRole("button", { name: /INVOICE/ }).click();
  return format;
}
const dialogBox = async (p: Page, label: string) => (await settingsDialog(p)).getByRole("checkbox", { name: label, exact: true });
const pageConfig = () => server.pageConfigs.get("bank-payments")!;
const invoiceConfig = () => server.documentConfigs.get("BANK_PAYMENT")!.get("INVOICE")!;

const tab = (p: Page, name: string) => p.getByRole("tab", { name }).click();
const entry = (tableId: string) => clerk().permissions.find((e) => e.tableId === tableId);

let snapshot: { tally: Record<string, unknown>; backup: Record<string, unknown> };

const FORMS: Form[] = [
  {
    name: "Tally settings",
    path: "/admin/settings",
    pushed: true,
    reset: () => void (server.tally.settings = { ...structuredClone(snapshot.tally), baseUrl: "http://127.0.0.1:9000", companyName: "Velk Trading LLC" }),
    ready: (p) => expect.poll(() => p.locator("#tally-companyName").inputValue()).toBe("Velk Trading LLC"),
    save: (p) => p.getByRole("button", { name: "Save Tally settings" }).click(),
    saved: { x: "Tally settings saved", y: "Tally settings saved" },
    x: { ...box("#tally-baseUrl"), stored: () => server.tally.settings.baseUrl, theirs: "http://10.0.0.5:9000", mine: "http://10.0.0.7:9000" },
    y: { ...box("#tally-companyName"), stored: () => server.tally.settings.companyName, mine: "Northstar Trading LLC" },
  },
  {
    name: "general settings",
    path: "/admin/settings",
    pushed: true,
    reset: () => {
      server.settings.set("maxSalesCashDateDays", "7");
      server.settings.set("dateFormat", "dd/MM/yyyy");
    },
    ready: (p) => expect.poll(() => p.locator("#maxSalesCashDateDays").inputValue()).toBe("7"),
    save: (p) => p.getByRole("button", { name: "Save Settings", exact: true }).click(),
    saved: { x: "Settings saved successfully", y: "Settings saved successfully" },
    x: { set: chooseFormat, shown: (p) => p.locator("#dateFormat").textContent(), stored: () => server.settings.get("dateFormat"), theirs: "dd-MM-yy", mine: "yyyy-MM-dd" },
    y: { ...box("#maxSalesCashDateDays"), stored: () => server.settings.get("maxSalesCashDateDays"), mine: "30" },
  },
  {
    name: "backup settings",
    path: "/admin/settings",
    pushed: false,
    reset: () => void Object.assign(backup().settings, structuredClone(snapshot.backup)),
    ready: (p) => expect.poll(() => p.locator("#backup-host").inputValue()).toBe("backup.example.net"),
    save: (p) => p.getByRole("button", { name: "Save Backup Settings" }).click(),
    saved: { x: "Backup settings saved successfully", y: "Backup settings saved successfully" },
    x: { ...box("#backup-host"), stored: () => backup().settings.sftpHost, theirs: "sftp.other.example", mine: "sftp.mine.example" },
    y: { ...box("#backup-schedule"), stored: () => backup().settings.schedule, mine: "0 4 * * *" },
  },
  {
    name: "permissions",
    path: "/admin/users",
    pushed: true,
    reset: () => void (clerk().permissions = []),
    ready: async (p) => {
      await p.locator('[data-slot="user-row"]', { hasText: "Clerk" }).click();
      await p.locator('[data-slot="permissions"]', { hasText: "Clerk" }).waitFor();
    },
    // A change is saved by its click; choosing the tab is the editing.
    save: (p, field) =>
      field === "x"
        ? p.getByRole("button", { name: "Can Delete" }).click()
        : p.locator('[role="tabpanel"] [data-slot="column-tile"][data-column="amount"]').click(),
    saved: { x: "Delete permission revoked", y: "Permissions updated" },
    x: {
      set: (p) => tab(p, "Bank Receipts"),
      shown: async (p) => (await tab(p, "Bank Receipts"), p.getByRole("button", { name: "Can Delete" }).getAttribute("aria-pressed")),
      stored: () => String(entry("bank-receipts")?.canDelete ?? true),
      theirs: "false",
    },
    y: {
      set: (p) => tab(p, "Bank Payments"),
      shown: async (p) => (await tab(p, "Bank Payments"), p.locator('[role="tabpanel"] [data-slot="column-tile"][data-column="amount"]').getAttribute("data-ticked")),
      stored: () => String(!entry("bank-payments") || (entry("bank-payments")!.allowedColumns as string[]).includes("amount")),
      mine: "false",
    },
  },
  {
    name: "page settings",
    path: "/bank-payments",
    pushed: false,
    reset: () => {
      server.pageConfigs.set("bank-payments", { allowSavingWithoutDocs: false, slNoConfig: { restartEveryYear: true } });
      invoiceConfig().namingFormat = "INV-{pvNo}-{date}";
    },
    ready: async (p) => void (await settingsDialog(p)),
    save: async (p) => (await settingsDialog(p)).getByRole("button", { name: "Save Settings" }).click(),
    saved: { x: "Settings saved successfully", y: "Settings saved successfully" },
    // The other administrator changes a naming format, or the serial numbers with it.
    x: {
      set: async (p, v) => {
        await (await invoiceFormat(p)).fill(v);
        if (v.startsWith("THEIRS")) await (await dialogBox(p, "Restart Serial Number Every Year")).click();
      },
      shown: async (p) => {
        const restart = await (await dialogBox(p, "Restart Serial Number Every Year")).getAttribute("aria-checked");
        return `${await (await invoiceFormat(p)).inputValue()} restart=${restart}`;
      },
      stored: () => `${invoiceConfig().namingFormat} restart=${pageConfig().slNoConfig.restartEveryYear}`,
      theirs: "THEIRS-{pvNo}",
      mine: "MINE-{pvNo}",
    },
    y: {
      set: async (p) => (await dialogBox(p, "Allow saving without uploading all required documents")).click(),
      shown: async (p) => (await dialogBox(p, "Allow saving without uploading all required documents")).getAttribute("aria-checked"),
      stored: () => String(pageConfig().allowSavingWithoutDocs),
      mine: "true",
    },
  },
];

// What a field holds after the other administrator's change: page settings show the serial
// number switch they turned off beside the format.
const theirsOf = (f: Form) => (f.name === "page settings" ? `${f.x.theirs} restart=false` : f.x.theirs);
const mineOf = (f: Form) => (f.name === "page settings" ? `${f.x.mine} restart=false` : f.x.mine!);

async function openBoth(form: Form) {
  form.reset();
  const a = await open("Admin", form.path);
  await form.ready(a);
  return a;
}

async function otherSaves(form: Form, value: string) {
  const b = await open(DANA, form.path);
  await form.ready(b);
  await form.x.set(b, value);
  await form.save(b, "x");
  await toast(b, form.saved.x).waitFor();
  return b;
}

beforeAll(async () => {
  server = await startServer({ seed: true });
  server.addUser({ name: DANA, pin: "2468", role: "ADMIN" });
  // The seed's waiting notices would cover the top bar after each sign-in.
  for (const n of server.pendingNotifications) for (const id of server.users.keys()) n.readBy.add(id);
  snapshot = { tally: structuredClone(server.tally.settings), backup: structuredClone(backup().settings) };
});
afterAll(async () => {
  await server?.close();
});

describe.sequential("two administrators on one settings form", () => {
  const cases = FORMS.flatMap((form) => [
    { form, when: "before this one started editing" as const },
    { form, when: "while this one was editing" as const },
  ]);

  it.each(cases)("$form.name: the other's save $when survives this one's save of another field", async ({ form, when }) => {
    const a = await openBoth(form);
    let b: Page;
    if (when === "before this one started editing") {
      b = await otherSaves(form, form.x.theirs);
      // A window that hears of the change shows it before this administrator touches anything.
      if (form.pushed) await expect.poll(() => form.x.shown(a)).toBe(theirsOf(form));
      await form.y.set(a, form.y.mine);
    } else {
      await form.y.set(a, form.y.mine);
      b = await otherSaves(form, form.x.theirs);
    }
    await form.save(a, "y");
    await toast(a, form.saved.y).waitFor();

    expect({ x: form.x.stored(), y: form.y.stored() }).toEqual({ x: theirsOf(form), y: form.y.mine });
    expect(await form.x.shown(a)).toBe(theirsOf(form));
    expect(await form.y.shown(a)).toBe(form.y.mine);
    expect(await form.x.shown(b)).toBe(theirsOf(form));
    if (form.pushed) await expect.poll(() => form.y.shown(b)).toBe(form.y.mine);
    expect(await note(a).count()).toBe(0);
  });

  it.each(FORMS.filter((f) => f.x.mine !== undefined))(
    "$name: a field both changed is saved by the later one only after they were told of the other's value",
    async (form) => {
      const a = await openBoth(form);
      await form.x.set(a, form.x.mine!);
      const b = await otherSaves(form, form.x.theirs);
      if (form.pushed) {
        await note(a).filter({ hasText: form.x.theirs }).waitFor();
      } else {
        await form.save(a, "x");
        await note(a).filter({ hasText: form.x.theirs }).waitFor();
        await toast(a, "Not saved: another administrator changed").waitFor();
        expect(form.x.stored()).toBe(theirsOf(form));
      }
      expect(await form.x.shown(a)).toBe(mineOf(form));
      await note(a).scrollIntoViewIfNeeded();
      await saveShot(a, SHOTS, `two-admins-${form.name.replace(/ /g, "-")}.png`);
      await form.save(a, "x");
      await toast(a, form.saved.x).waitFor();
      expect(form.x.stored()).toBe(mineOf(form));
      await note(a).waitFor({ state: "detached" });
      if (form.pushed) await expect.poll(() => form.x.shown(b)).toBe(mineOf(form));
    },
  );

  it("permissions: a change another administrator already made, unheard of here, is said and not sent again", async () => {
    const permissions = FORMS.find((f) => f.name === "permissions")!;
    const a = await openBoth(permissions);
    await tab(a, "Bank Receipts");
    expect(await permissions.x.shown(a)).toBe("true");
    // Stored as another administrator's save would leave it, without the push reaching this window.
    clerk().permissions = [{ tableId: "bank-receipts", allowedColumns: ["slNo"], canDelete: false }];
    const sent = server.received({ command: "save_user_permissions" }).length;
    await permissions.save(a, "x");
    await toast(a, "Another administrator has already revoked the delete right on Bank Receipts for Clerk.").waitFor();
    expect(server.received({ command: "save_user_permissions" })).toHaveLength(sent);
    expect(clerk().permissions).toEqual([{ tableId: "bank-receipts", allowedColumns: ["slNo"], canDelete: false }]);
    await expect.poll(() => permissions.x.shown(a)).toBe("false");
  });
});
