import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { sharedPages } from "../../support/shared-page";
import {
  heading,
  keysSeen,
  openSignedIn,
  pathOf,
  receivedSoFar,
  shot,
  watchKeys,
} from "./session";

const rows = sharedPages();
const suite = rows.suite;

// Each user's rows share a page of theirs, taken back to the row's start without the fields a
// row put in; a row that reloads, resizes, picks the year or opens a second window has its own.
const PROBES = ["#probe-field", "#probe-tabs"];
const signedIn = (who: "Admin" | "Clerk", path: string) =>
  rows.page(who, path, () => openSignedIn(suite, who, path), (p) => p.evaluate((ids) => ids.forEach((id) => document.querySelector(id)?.remove()), PROBES));
const ownPage = (who: "Admin" | "Clerk", path: string, options?: Parameters<typeof openSignedIn>[3]) => openSignedIn(suite, who, path, options);

// A text field placed in the main area, as the record pages will have.
async function addTextField(p: Page) {
  await p.evaluate(() => {
    const input = document.createElement("input");
    input.id = "probe-field";
    document.querySelector('[data-slot="main-area"]')!.prepend(input);
  });
  return p.locator("#probe-field");
}

const NOW = new Date().getFullYear();

describe("frame of the working pages", () => {
  it("shows the bar, the side navigation and leads between pages by the sidebar", async () => {
    const p = await signedIn("Admin", "/dashboard");
    expect(pathOf(p)).toBe("/dashboard");
    const bar = p.locator('[data-slot="navbar"]');
    await expect.poll(() => bar.textContent()).toContain("Admin(ADMIN)");
    expect(await bar.textContent()).toContain("VELKv3.2.8");
    expect(await p.locator('[data-slot="year-select"]').textContent()).toBe(String(NOW));
    expect(await p.locator('[data-slot="sidebar"] h2').allTextContents()).toEqual(["Bank", "Admin"]);
    await shot(p, "dashboard-admin.png");

    for (const [title, path, name] of [
      ["Bank Payments", "/bank-payments", "Bank Payments"],
      ["Bank Receipt", "/bank-receipts", "Bank Receipts"],
      ["Users & Permissions", "/admin/users", "Users"],
    ]) {
      await p.locator('[data-slot="sidebar"]').getByRole("link", { name: title }).click();
      await p.waitForURL((u) => u.pathname === path);
      await heading(p, name).waitFor();
    }
    await p.locator('[data-slot="brand"]').click();
    await p.waitForURL((u) => u.pathname === "/dashboard");
  });

  it("the brand's tooltip names the version and the keyboard button's names its binding", async () => {
    const p = await signedIn("Admin", "/dashboard");
    await p.locator('[data-slot="brand"]').hover();
    await p.getByRole("tooltip").filter({ hasText: "VELK v3.2.8" }).waitFor();
    await p.locator('[data-slot="shortcuts-button"]').hover();
    await p.getByRole("tooltip").filter({ hasText: "Keyboard Shortcuts (Alt + /)" }).waitFor();
  });

  it("the theme menu switches the root to dark and back", async () => {
    const p = await signedIn("Admin", "/dashboard");
    await p.getByRole("button", { name: "Toggle theme" }).click();
    await p.getByRole("menuitem", { name: "Dark" }).click();
    await expect.poll(() => p.evaluate(() => document.documentElement.className)).toContain("dark");
    expect(await p.evaluate(() => localStorage.getItem("theme"))).toBe("dark");
    await shot(p, "dashboard-dark.png");
    await p.getByRole("button", { name: "Toggle theme" }).click();
    await p.getByRole("menuitem", { name: "Light" }).click();
    await expect.poll(() => p.evaluate(() => document.documentElement.className)).toContain("light");
  });

  // The pages are the program's own: none is fetched before the user goes to it, as fetching
  // every linked one on each load cost the load more processor time than its own page.
  it("loads a page without fetching the others ahead, and fetches one as the user goes to it", async () => {
    const p = await ownPage("Admin", "/bank-payments");
    const fetched: string[] = [];
    p.on("request", (r) => {
      const u = new URL(r.url());
      if (u.pathname.endsWith(".txt") || u.searchParams.has("_rsc")) fetched.push(u.pathname);
    });
    await p.reload();
    const receipts = p.locator('[data-slot="sidebar"]').getByRole("link", { name: "Bank Receipt" });
    await receipts.hover();
    await p.waitForLoadState("networkidle");
    await p.waitForTimeout(1_000);
    expect(fetched).toEqual([]);
    await receipts.click();
    await p.waitForURL((u) => u.pathname === "/bank-receipts");
    await heading(p, "Bank Receipts").waitFor();
    expect(fetched.some((path) => path.includes("bank-receipts"))).toBe(true);
  });

  it("a Clerk sees the Admin section too", async () => {
    const p = await signedIn("Clerk", "/dashboard");
    await expect.poll(() => p.locator('[data-slot="navbar-user"]').textContent()).toContain("Clerk(USER)");
    expect(await p.locator('[data-slot="sidebar"] h2').allTextContents()).toEqual(["Bank", "Admin"]);
    expect(await p.locator('[data-slot="sidebar-entry"]').count()).toBe(9);
  });
});

describe("navigation by shortcut", () => {
  it.each([
    ["Alt+1", "/bank-daily-deposits"],
    ["Alt+2", "/bank-payments"],
    ["Alt+3", "/bank-receipts"],
    ["Alt+4", "/bank-reconciliation"],
    ["Alt+m", "/admin/master-data"],
    ["Alt+r", "/admin/reminders"],
    ["Alt+s", "/admin/server"],
    ["Alt+u", "/admin/users"],
    ["Alt+Comma", "/admin/settings"],
  ])("an administrator's %s opens %s, and Alt+H the dashboard", async (keys, path) => {
    const p = await signedIn("Admin", "/dashboard");
    await p.keyboard.press(keys);
    await p.waitForURL((u) => u.pathname === path);
    await p.keyboard.press("Alt+h");
    await p.waitForURL((u) => u.pathname === "/dashboard");
  });

  it("inside a text field Alt+H and / keep their normal effect; outside, Alt+H navigates", async () => {
    const p = await signedIn("Admin", "/bank-payments");
    const field = await addTextField(p);
    await field.focus();
    await watchKeys(p);
    await p.keyboard.press("Alt+h");
    await p.keyboard.type("a/b");
    expect(await keysSeen(p, 5)).toEqual(["AltLeft", "KeyH", "KeyA", "Slash", "KeyB"]);
    expect(pathOf(p)).toBe("/bank-payments");
    expect(await field.inputValue()).toBe("a/b");
    await field.blur();
    await p.keyboard.press("Alt+h");
    await p.waitForURL((u) => u.pathname === "/dashboard");
  });

  it("a Clerk pressing Alt+M stays on the page", async () => {
    const p = await signedIn("Clerk", "/dashboard");
    await p.keyboard.press("Alt+m");
    await p.keyboard.press("Alt+2");
    await p.waitForURL((u) => u.pathname === "/bank-payments");
    expect(await receivedSoFar(suite.server)).not.toContain("get_master_data");
  });

  it("Ctrl+Tab and Ctrl+Shift+Tab switch the page's tabs, also from a text field", async () => {
    const p = await signedIn("Admin", "/dashboard");
    await p.evaluate(() => {
      const list = document.createElement("div");
      list.id = "probe-tabs";
      list.setAttribute("role", "tablist");
      for (let i = 0; i < 3; i++) {
        const tab = document.createElement("button");
        tab.setAttribute("role", "tab");
        tab.textContent = `tab ${i}`;
        tab.setAttribute("aria-selected", String(i === 0));
        tab.onclick = () => list.querySelectorAll("[role=tab]").forEach((t) => t.setAttribute("aria-selected", String(t === tab)));
        list.append(tab);
      }
      // First in the main area, before the dashboard's own tabs: the keys switch the first list.
      document.querySelector('[data-slot="main-area"]')!.prepend(list);
    });
    const selected = () => p.locator('#probe-tabs [role="tab"][aria-selected="true"]').textContent();
    await p.keyboard.press("Control+Tab");
    expect(await selected()).toBe("tab 1");
    const field = await addTextField(p);
    await field.focus();
    await p.keyboard.press("Control+Shift+Tab");
    await p.keyboard.press("Control+Shift+Tab");
    expect(await selected()).toBe("tab 2");
  });

  it("Alt+Y opens the year list and Alt+/ the shortcuts dialog", async () => {
    const p = await signedIn("Admin", "/dashboard");
    await p.keyboard.press("Alt+y");
    await p.getByRole("option", { name: String(NOW) }).waitFor();
    await p.keyboard.press("Escape");
    await p.getByRole("listbox").waitFor({ state: "detached" });
    await p.keyboard.press("Alt+Slash");
    await p.getByRole("dialog", { name: "Keyboard Shortcuts" }).waitFor();
  });
});

describe("working year", () => {
  it("a chosen year is stored and survives a reload", async () => {
    const p = await ownPage("Admin", "/bank-payments");
    await p.locator('[data-slot="year-select"]').click();
    const options = await p.getByRole("option").allTextContents();
    expect(options[0]).toBe("2024");
    expect(options.at(-1)).toBe(String(NOW));
    await p.getByRole("option", { name: "2024" }).click();
    expect(await p.evaluate(() => localStorage.getItem("selected-year"))).toBe("2024");
    await p.reload();
    await p.locator('[data-slot="navbar-user"]').waitFor();
    await expect.poll(() => p.locator('[data-slot="year-select"]').textContent()).toBe("2024");
  });

  it("a year chosen in one window reaches another window of the same storage", async () => {
    const p = await ownPage("Admin", "/dashboard");
    const other = await p.context().newPage();
    await other.goto(`${suite.site.url}/bank-payments`);
    await other.locator('[data-slot="navbar-user"]').waitFor();
    await p.locator('[data-slot="year-select"]').click();
    await p.getByRole("option", { name: "2025" }).click();
    await expect.poll(() => other.locator('[data-slot="year-select"]').textContent()).toBe("2025");
  });
});

describe("side navigation width", () => {
  it("collapses in a narrow window, stays collapsed when widened, and shows bindings in tooltips", async () => {
    const p = await ownPage("Admin", "/dashboard", { width: 700 });
    const sidebar = p.locator('[data-slot="sidebar"]');
    await expect.poll(() => sidebar.getAttribute("data-collapsed")).toBe("true");
    expect((await sidebar.boundingBox())!.width).toBe(64);
    expect(await sidebar.locator("h2").count()).toBe(0);
    await shot(p, "sidebar-collapsed-700.png");

    await p.setViewportSize({ width: 1280, height: 800 });
    // Two frames: the resize is reported before the first, and what it changed is drawn by the second.
    await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await p.evaluate(() => window.innerWidth)).toBe(1280);
    expect(await sidebar.getAttribute("data-collapsed")).toBe("true");

    await sidebar.getByRole("link", { name: "Bank Payments" }).hover();
    await p.getByRole("tooltip").filter({ hasText: "Bank Payments (Alt + 2)" }).waitFor();

    await p.locator('[data-slot="sidebar-toggle"]').click();
    await expect.poll(() => sidebar.getAttribute("data-collapsed")).toBe("false");
    expect((await sidebar.boundingBox())!.width).toBe(256);

    await p.setViewportSize({ width: 760, height: 800 });
    await expect.poll(() => sidebar.getAttribute("data-collapsed")).toBe("true");
  });
});
