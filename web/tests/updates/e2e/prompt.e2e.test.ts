import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";

import { browserSuite, newDouble, shotsDir, type NativeDouble } from "../../support/browser";

// The update prompt around every route: the login page's connection brings an offer, and
// signing out keeps what the prompt holds.
const suite = browserSuite({ server: {} });
const SHOTS = shotsDir("velk-updates-shots");

const banner = (p: Page) => p.locator('[data-slot="update-banner"]');
const bannerLabel = (p: Page) => banner(p).getAttribute("aria-label", { timeout: 10_000 });

async function signIn(p: Page) {
  await p.locator("#pin").fill("1234");
  await p.getByRole("button", { name: "Sign In" }).click();
  await p.waitForURL((u) => u.pathname === "/dashboard");
}

beforeEach(async () => {
  await suite.server.control("user", { name: "Admin", pin: "1234", role: "ADMIN" });
  await suite.server.control("release", { name: "VELK-3.4.0.run", generate: 4096, version: "3.4.0" });
});

describe("update prompt in the root layout", () => {
  it("offers the update that the login page's connection brings, and still after sign-in", async () => {
    const p = await suite.open(newDouble());
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#serverUrl").fill(`127.0.0.1:${suite.server.port}`);
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await expect.poll(() => bannerLabel(p)).toBe("VELK v3.4.0 available — activate to download");
    await p.screenshot({ path: `${SHOTS}/login-offer.png` });
    await signIn(p);
    expect(await bannerLabel(p)).toBe("VELK v3.4.0 available — activate to download");
  });

  it("keeps a download in progress and the ready installer through sign-out and sign-in", async () => {
    let finish!: (path: string) => void;
    const double: NativeDouble = newDouble();
    double.commands = {
      download_update: () => new Promise<string>((resolve) => (finish = resolve)),
    };
    const p = await suite.open(double);
    await p.goto(`${suite.site.url}/login`);
    await p.locator("#serverUrl").fill(`127.0.0.1:${suite.server.port}`);
    await p.getByRole("button", { name: "Connect to Server" }).click();
    await signIn(p);
    await p.getByTitle("Update VELK v3.4.0").click();
    await expect.poll(() => bannerLabel(p)).toBe("Downloading VELK v3.4.0, 0%");

    await p.getByRole("button", { name: "Log out" }).click();
    await p.waitForURL((u) => u.pathname === "/login");
    expect(await bannerLabel(p)).toBe("Downloading VELK v3.4.0, 0%");
    finish("/updates/VELK-3.4.0.run");
    await expect.poll(() => bannerLabel(p)).toBe("VELK v3.4.0 ready to install");
    await p.screenshot({ path: `${SHOTS}/login-ready.png` });

    await signIn(p);
    expect(await bannerLabel(p)).toBe("VELK v3.4.0 ready to install");
    expect(double.calls.filter((c) => c.cmd === "download_update")).toHaveLength(1);
  });
});
