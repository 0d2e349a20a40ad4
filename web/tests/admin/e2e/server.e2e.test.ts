import { describe, it } from "vitest";

import { signIn } from "../../nav/e2e/session";
import { browserSuite, expect, newDouble } from "../../support/browser";
import { shot, toast } from "./window";

const suite = browserSuite({ server: { seed: true } });

// A window whose configuration holds other values the page must pass back.
async function serverPage(path = "/admin/server") {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url, db_path: "D:/velk/db", logs_dir: "D:/velk/logs", silent_update: true });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double);
  await signIn(p, suite.site.url, "Admin", path);
  if (path === "/admin/server") await p.getByRole("heading", { name: "Server Connection" }).waitFor();
  return { p, double, url };
}

describe("server page", () => {
  it("disconnects, reconnects to a bare host and saves the address it reached, keeping the other values", async () => {
    const { p, double, url } = await serverPage();
    const label = p.locator('[data-slot="connection-label"]');
    await expect.poll(() => label.textContent()).toBe("Connected");
    expect(await p.locator("#serverUrl").isDisabled()).toBe(true);
    expect(await p.locator("body").textContent()).not.toMatch(/proxy/i);
    await shot(p, "server-connected.png");

    await p.getByRole("button", { name: "Disconnect" }).click();
    await toast(p, "Disconnected from server").waitFor();
    await expect.poll(() => label.textContent()).toBe("Disconnected");
    await p.locator("#serverUrl").fill(`127.0.0.1:${suite.server.port}`);
    expect(await p.locator("body").textContent()).not.toMatch(/proxy/i);
    await shot(p, "server-disconnected.png");
    await p.getByRole("button", { name: "Connect", exact: true }).click();
    await toast(p, "Connected to server successfully").waitFor();
    await expect.poll(() => double.config.server_url).toBe(url);
    expect(double.config).toEqual({ server_url: url, db_path: "D:/velk/db", attachments_path: null, logs_dir: "D:/velk/logs", silent_update: true });
  });

  it.each([
    ["HTTPS://velk.example.lan/", "wss://velk.example.lan/ws"],
    ["10.0.0.5:2577", "ws://10.0.0.5:2577/ws"],
    ["wss://velk.example.lan/ws", "wss://velk.example.lan/ws"],
    ["   ", null],
  ])("Save Configuration with %j stores %j and passes the other values back", async (typed, saved) => {
    const { p, double } = await serverPage();
    await p.getByRole("button", { name: "Disconnect" }).click();
    await p.locator("#serverUrl").fill(typed);
    await p.getByRole("button", { name: "Save Configuration" }).click();
    await toast(p, "Configuration saved successfully").waitFor();
    expect(double.config).toEqual({ server_url: saved, db_path: "D:/velk/db", attachments_path: null, logs_dir: "D:/velk/logs", silent_update: true });
  });

  it("a failed read of the configuration says so with Retry, and saving waits for a read", async () => {
    const { p, double, url } = await serverPage("/dashboard");
    // The window started with its configuration; the page's own read fails.
    double.refuse = { get_app_config: "Permission denied (os error 13)" };
    await p.getByRole("link", { name: "Server Connection" }).click();
    await p.locator('[data-slot="load-error"]', { hasText: "Permission denied (os error 13)" }).waitFor();
    expect(await p.getByRole("button", { name: "Save Configuration" }).isDisabled()).toBe(true);
    await shot(p, "server-load-failed.png");
    delete double.refuse;
    await p.getByRole("button", { name: "Retry" }).click();
    await expect.poll(() => p.locator("#serverUrl").inputValue()).toBe(url);
    expect(await p.getByRole("button", { name: "Save Configuration" }).isDisabled()).toBe(false);
    expect(await p.locator('[data-slot="load-error"]').count()).toBe(0);
  });

  it("a failed connection shows its message and leaves the page disconnected", async () => {
    const { p } = await serverPage();
    await p.getByRole("button", { name: "Disconnect" }).click();
    suite.server.upgradeMode = "refuse";
    await p.locator("#serverUrl").fill(`ws://127.0.0.1:${suite.server.port}/ws`);
    await p.getByRole("button", { name: "Connect", exact: true }).click();
    await p.locator("[data-sonner-toast][data-type='error']", { hasText: "Connection closed" }).waitFor();
    await expect.poll(() => p.locator('[data-slot="connection-label"]').textContent()).toBe("Disconnected");
  });
});
