// Theme and density before the first paint, with screenshots of the login page to look at
// (written to $VELK_SHOTS_DIR, default the system's temporary folder).
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble, saveShot, shotsDir } from "../../support/browser";

const SHOTS = shotsDir("velk-frame-shots");
const suite = browserSuite();

describe.each([
  ["compact", "0.875"],
  ["normal", ""],
  ["comfortable", "1.125"],
  ["bogus", ""],
])("density %s", (density, zoom) => {
  it.each(["light", "dark"] as const)("%s theme is on the root before the app script runs", async (scheme) => {
    const page = await suite.open(newDouble(), { colorScheme: scheme, storage: { viewDensity: density } });
    const context = page.context();
    // Read the root as soon as the document is parsed, before any script of the app runs.
    await context.addInitScript(() => {
      document.addEventListener("DOMContentLoaded", () => {
        const root = document.documentElement;
        (window as unknown as { __firstPaint: unknown }).__firstPaint = {
          zoom: root.style.getPropertyValue("zoom"),
          appZoom: root.style.getPropertyValue("--app-zoom"),
          className: root.className,
          colorScheme: root.style.colorScheme,
        };
      });
    });
    await page.goto(`${suite.site.url}/login`);
    const first = (await page.evaluate(() => (window as unknown as { __firstPaint: unknown }).__firstPaint)) as {
      zoom: string;
      appZoom: string;
      className: string;
      colorScheme: string;
    };
    expect(first.zoom).toBe(zoom);
    expect(first.appZoom).toBe(zoom);
    expect(first.className.split(" ")).toContain(scheme);
    expect(first.colorScheme).toBe(scheme);

    await page.getByText("Server Connection").waitFor();
    await page.locator("#serverUrl").fill("10.0.0.5:2577");
    await saveShot(page, SHOTS, `login-${density}-${scheme}.png`);
    // The login card fits in the window at every density.
    const box = await page.locator('[data-slot="card"]').boundingBox();
    expect(box).not.toBeNull();
    expect(box!.y + box!.height).toBeLessThanOrEqual(800);
  });
});

it("switching the stored theme word applies it as the root class", async () => {
  const page = await suite.open(newDouble(), { storage: { theme: "dark" } });
  await page.goto(`${suite.site.url}/login`);
  await page.getByText("Server Connection").waitFor();
  expect(await page.evaluate(() => document.documentElement.className)).toContain("dark");
  await saveShot(page, SHOTS, "login-stored-dark.png");
});
