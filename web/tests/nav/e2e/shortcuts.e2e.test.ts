import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { sharedPages } from "../../support/shared-page";
import {
  bindingButton,
  keysSeen,
  openSignedIn,
  openWindow,
  pathOf,
  row,
  shot,
  signIn,
  toast,
  watchKeys,
} from "./session";

// Every user's bindings back to none before each row.
const rows = sharedPages({ reset: (server) => Promise.all(["Admin", "Clerk"].map((name) => server.control("shortcuts", { name, shortcuts: [] }))) });
const suite = rows.suite;

// A page of the row's own: for a row whose bindings are set before the page reads them, that
// reloads, signs out, or opens a second window.
const signedIn = (who: "Admin" | "Clerk", path = "/dashboard") => openSignedIn(suite, who, path);
// The administrator's page on the dashboard, with the bindings it read on opening (none), shared
// by the rows that leave them so; the row that leaves one only in the page runs last in it.
const sharedAdmin = () => rows.page("Admin", "/dashboard", () => openSignedIn(suite, "Admin", "/dashboard"));

async function openDialog(p: Page) {
  await p.locator('[data-slot="shortcuts-button"]').click();
  const dialog = p.getByRole("dialog", { name: "Keyboard Shortcuts" });
  await dialog.waitFor();
  return dialog;
}

const saved = (who: string) => suite.server.control("shortcuts", { name: who });
const saves = async () =>
  ((await suite.server.control("received", { command: "save_user_shortcuts" })) as Array<{ params: { request: { shortcuts: unknown } } }>).map(
    (r) => r.params.request.shortcuts,
  );

describe("the Keyboard Shortcuts dialog", () => {
  it("lists every group for an administrator and leaves Admin out for a Clerk", async () => {
    const p = await signedIn("Admin");
    const dialog = await openDialog(p);
    await expect.poll(() => dialog.locator('[data-slot="shortcut-group"]').evaluateAll((els) => els.map((e) => e.getAttribute("data-group")))).toEqual(["Navigation", "Admin", "Global", "Page"]);
    expect(await dialog.locator('[data-slot="shortcut-row"]').count()).toBe(17);
    expect(await bindingButton(p, "tabs.prev").textContent()).toBe("Ctrl + Shift + Tab");
    expect(await bindingButton(p, "search.focus").textContent()).toBe("/");
    await shot(p, "shortcuts-dialog-admin.png");
    await p.context().close();

    const c = await signedIn("Clerk");
    const clerkDialog = await openDialog(c);
    await clerkDialog.locator('[data-slot="shortcut-row"]').first().waitFor();
    expect(await clerkDialog.locator('[data-slot="shortcut-group"]').evaluateAll((els) => els.map((e) => e.getAttribute("data-group")))).toEqual(["Navigation", "Global", "Page"]);
  });

  it("refuses a combination in use, a reserved one and a bare key, and Escape keeps the binding", async () => {
    const p = await sharedAdmin();
    await openDialog(p);
    const button = bindingButton(p, "year.open");
    await button.click();
    expect(await button.textContent()).toBe("Press keys…");

    for (const [keys, message] of [
      ["Alt+h", "That combination is already used — pick another"],
      ["Control+z", "That combination is reserved for undo / redo"],
      ["Control+Shift+y", "That combination is reserved for undo / redo"],
      ["q", "Add a modifier (Alt, Ctrl or Shift) — bare keys can't be shortcuts"],
    ]) {
      await p.keyboard.press(keys);
      await toast(p, message).first().waitFor();
      expect(await button.textContent()).toBe("Press keys…");
    }
    // A modifier alone keeps recording going.
    await p.keyboard.press("Alt");
    expect(await button.textContent()).toBe("Press keys…");
    await p.keyboard.press("Escape");
    expect(await button.textContent()).toBe("Alt + Y");
    // Escape ended the recording, not the dialog; nothing was saved.
    expect(await p.getByRole("dialog").count()).toBe(1);
    expect(await saves()).toEqual([]);
    expect(pathOf(p)).toBe("/dashboard");
  });

  it("recording an action's own default removes its override and its reset button", async () => {
    const p = await sharedAdmin();
    await openDialog(p);
    await bindingButton(p, "docs.open").click();
    await p.keyboard.press("Alt+o");
    await expect.poll(() => saved("Admin")).toEqual([{ actionId: "docs.open", binding: "Alt+KeyO" }]);
    await bindingButton(p, "docs.open").click();
    await p.keyboard.press("Alt+d");
    await expect.poll(() => saved("Admin")).toEqual([]);
    expect(await row(p, "docs.open").getByRole("button", { name: "Reset to default" }).count()).toBe(0);
  });

  it("a save the server refuses keeps the change in the window and tells the user", async () => {
    const p = await sharedAdmin();
    await suite.server.control("script", { command: "save_user_shortcuts", reply: { error: "disk full" }, times: 1 });
    await openDialog(p);
    await bindingButton(p, "nav.home").click();
    await p.keyboard.press("Alt+j");
    await toast(p, "Failed to save shortcut — it will revert on reload").waitFor();
    expect(await bindingButton(p, "nav.home").textContent()).toBe("Alt + J");
    expect(await saved("Admin")).toEqual([]);
  });
  it("records a new combination, saves it at once, and it works and survives a reload", async () => {
    const p = await signedIn("Admin");
    await openDialog(p);
    await bindingButton(p, "nav.payments").click();
    await p.keyboard.press("Alt+p");
    await expect.poll(() => bindingButton(p, "nav.payments").textContent()).toBe("Alt + P");
    await expect.poll(() => saved("Admin")).toEqual([{ actionId: "nav.payments", binding: "Alt+KeyP" }]);
    expect(await row(p, "nav.payments").getByRole("button", { name: "Reset to default" }).count()).toBe(1);
    await shot(p, "shortcuts-dialog-recorded.png");

    await p.keyboard.press("Escape");
    await p.getByRole("dialog").waitFor({ state: "detached" });
    await watchKeys(p);
    await p.keyboard.press("Alt+2");
    expect(await keysSeen(p, 2)).toEqual(["AltLeft", "Digit2"]);
    expect(pathOf(p)).toBe("/dashboard");
    await p.keyboard.press("Alt+p");
    await p.waitForURL((u) => u.pathname === "/bank-payments");

    await p.reload();
    await p.locator('[data-slot="navbar-user"]').waitFor();
    // Keys go to the page, not to whatever field the reloaded page focused.
    await p.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await p.keyboard.press("Alt+h");
    await p.waitForURL((u) => u.pathname === "/dashboard");
    await p.keyboard.press("Alt+p");
    await p.waitForURL((u) => u.pathname === "/bank-payments");
  });

  it("shows both rows in use when two actions share a combination; the first in the catalogue runs", async () => {
    await suite.server.control("shortcuts", { name: "Admin", shortcuts: [{ actionId: "help.open", binding: "Alt+KeyH" }] });
    const p = await signedIn("Admin", "/bank-payments");
    await openDialog(p);
    for (const id of ["nav.home", "help.open"]) {
      await row(p, id).locator('[data-slot="shortcut-conflict"]').waitFor();
    }
    expect(await row(p, "year.open").locator('[data-slot="shortcut-conflict"]').count()).toBe(0);
    await row(p, "help.open").locator('[data-slot="shortcut-conflict"]').hover();
    await p.getByRole("tooltip").filter({ hasText: 'Also used by "Go to Dashboard"' }).waitFor();
    await shot(p, "shortcuts-dialog-conflict.png");
    await p.getByRole("dialog").getByRole("button", { name: "Close" }).click();
    await p.getByRole("dialog").waitFor({ state: "detached" });
    await p.keyboard.press("Alt+h");
    await p.waitForURL((u) => u.pathname === "/dashboard");
    expect(await p.getByRole("dialog").count()).toBe(0);
  });

  it("a reset button brings back the default and Reset all sends an empty list", async () => {
    await suite.server.control("shortcuts", {
      name: "Admin",
      shortcuts: [
        { actionId: "search.focus", binding: "Alt+KeyF" },
        { actionId: "year.open", binding: "Alt+KeyK" },
      ],
    });
    const p = await signedIn("Admin");
    await openDialog(p);
    await expect.poll(() => bindingButton(p, "search.focus").textContent()).toBe("Alt + F");
    await row(p, "search.focus").getByRole("button", { name: "Reset to default" }).click();
    await expect.poll(() => bindingButton(p, "search.focus").textContent()).toBe("/");
    await expect.poll(() => saved("Admin")).toEqual([{ actionId: "year.open", binding: "Alt+KeyK" }]);

    await p.getByRole("button", { name: "Reset all" }).click();
    await toast(p, "Shortcuts reset to defaults").waitFor();
    expect((await saves()).at(-1)).toEqual([]);
    expect(await bindingButton(p, "year.open").textContent()).toBe("Alt + Y");
  });

  it("two windows of one user bind two actions: the server keeps both, and the later window shows the earlier one's", async () => {
    const one = await signedIn("Admin");
    const two = await signedIn("Admin");
    await openDialog(one);
    await openDialog(two);
    await bindingButton(one, "nav.payments").click();
    await one.keyboard.press("Alt+p");
    await expect.poll(() => saved("Admin")).toEqual([{ actionId: "nav.payments", binding: "Alt+KeyP" }]);
    // The second window read the list before the first one's save.
    expect(await bindingButton(two, "nav.payments").textContent()).not.toBe("Alt + P");
    await bindingButton(two, "nav.home").click();
    await two.keyboard.press("Alt+j");
    const byAction = (list: Array<{ actionId: string }>) => [...list].sort((a, b) => a.actionId.localeCompare(b.actionId));
    await expect.poll(async () => byAction((await saved("Admin")) as Array<{ actionId: string }>)).toEqual([
      { actionId: "nav.home", binding: "Alt+KeyJ" },
      { actionId: "nav.payments", binding: "Alt+KeyP" },
    ]);
    await expect.poll(() => bindingButton(two, "nav.payments").textContent()).toBe("Alt + P");
    expect(await bindingButton(two, "nav.home").textContent()).toBe("Alt + J");
  });
});

describe("right after sign-in", () => {
  it("the default shortcuts act at once while the user's bindings are still loading, then the user's own", { retry: 0 }, async () => {
    await suite.server.control("shortcuts", { name: "Admin", shortcuts: [{ actionId: "nav.home", binding: "Alt+KeyJ" }] });
    // The bindings are answered only once the defaults have been used.
    suite.server.script("get_user_shortcuts", { swallow: true }, { times: 1 });
    const page = await openWindow(suite);
    await signIn(page, suite.site.url, "Admin", "/dashboard");
    await page.keyboard.press("Alt+2");
    await page.waitForURL((u) => u.pathname === "/bank-payments");
    await page.keyboard.press("Alt+h");
    await page.waitForURL((u) => u.pathname === "/dashboard");
    // Once loaded, the user's own combination replaces the default.
    const [asked] = await suite.server.waitForCommand("get_user_shortcuts");
    expect(suite.server.received({ command: "get_user_shortcuts" })).toHaveLength(1);
    suite.server.sendRaw(JSON.stringify({ id: asked.id, status: "success", result: [{ actionId: "nav.home", binding: "Alt+KeyJ" }] }), { to: asked.conn });
    // A push behind the answer on the same connection: once it shows, the answer was handled.
    suite.server.push("NOTIFICATION", { title: "Later", body: "Sent after the bindings" }, { to: asked.conn });
    await toast(page, "Sent after the bindings").waitFor();
    await page.keyboard.press("Alt+2");
    await page.waitForURL((u) => u.pathname === "/bank-payments");
    await page.keyboard.press("Alt+j");
    await page.waitForURL((u) => u.pathname === "/dashboard");
  });
});

describe("signing out", () => {
  it.each([
    ["the log-out button", async (p: Page) => p.locator('[data-slot="navbar-user"]').getByRole("button", { name: "Log out" }).click()],
    ["the Alt+L shortcut", async (p: Page) => p.keyboard.press("Alt+l")],
  ])("by %s clears the user's bindings before the next user signs in", async (_name, signOut) => {
    await suite.server.control("shortcuts", { name: "Admin", shortcuts: [{ actionId: "nav.payments", binding: "Alt+KeyP" }] });
    const p = await signedIn("Admin");
    await p.locator('[data-slot="shortcuts-button"]').hover();
    await p.keyboard.press("Alt+p");
    await p.waitForURL((u) => u.pathname === "/bank-payments");

    await signOut(p);
    await p.waitForURL((u) => u.pathname === "/login");
    await signIn(p, suite.site.url, "Clerk");
    await watchKeys(p);
    await p.keyboard.press("Alt+p");
    expect(await keysSeen(p, 2)).toEqual(["AltLeft", "KeyP"]);
    expect(pathOf(p)).not.toBe("/bank-payments");
    await p.keyboard.press("Alt+2");
    await p.waitForURL((u) => u.pathname === "/bank-payments");
    await openDialog(p);
    expect(await bindingButton(p, "nav.payments").textContent()).toBe("Alt + 2");
  });

  it("shows the success toast from the log-out button, and a refused log-out keeps the page", async () => {
    const p = await signedIn("Admin");
    await suite.server.control("script", { command: "logout", reply: { error: "Session store offline" }, times: 1 });
    const button = p.locator('[data-slot="navbar-user"]').getByRole("button", { name: "Log out" });
    await button.click();
    await toast(p, "Session store offline").waitFor();
    expect(pathOf(p)).toBe("/dashboard");
    expect(await p.locator('[data-slot="navbar-user"]').textContent()).toContain("Admin");
    // The toast sits over the bar's right end until it goes; the pointer on it keeps it.
    await p.mouse.move(400, 400);
    await p.locator("[data-sonner-toast]").first().waitFor({ state: "detached", timeout: 15_000 });
    await button.click();
    await toast(p, "Logged out successfully").waitFor();
    await p.waitForURL((u) => u.pathname === "/login");
  });
});
