
import { randomUUID } from "node:crypto";

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite, newDouble, runClockUntil, saveShot, shotsDir } from "../../support/browser";
import { holdReconnect, reconnectPage } from "../../support/create-timings";
import { receivedSoFar, signIn, toast } from "../../nav/e2e/session";

const SHOTS = shotsDir("velk-deposits-shots");
const suite = browserSuite({ server: { seed: true } });
const SERIAL_UNREAD = "The serial number could not be read";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// A signed-in window on the deposits page in the working year 2025, its clock in New York.
async function openDeposits({ clock = false } = {}): Promise<Page> {
  const url = `ws://127.0.0.1:${suite.server.port}/ws`;
  const double = newDouble({ server_url: url });
  double.native = { connected: true, url, error: null };
  const p = await suite.open(double, { width: 1600, timezoneId: "America/New_York", storage: { "selected-year": "2025" } });
  if (clock) await p.clock.install();
  await signIn(p, suite.site.url, "Admin", "/bank-daily-deposits");
  await p.locator('[data-slot="bank-daily-deposits"] table').first().waitFor();
  return p;
}

const received = (command: string) => suite.server.received({ command });
const stored = () => suite.server.recordStore.list("BANK_DEPOSIT", 2025) as Record<string, unknown>[];
const inlineRow = (p: Page) => p.locator('tr[data-slot="inline-row"]');
const box = (p: Page, field: string) => inlineRow(p).locator(`input[data-field="${field}"]`).first();

// The amount box shows its 0 until typed over: a click selects it a frame later, so the keys
// wait for that (typed sooner, they would go in before the 0 at the caret).
async function clickAmount(p: Page) {
  const amount = box(p, "amount");
  await amount.click();
  await expect.poll(() => amount.evaluate((e: HTMLInputElement) => e.selectionStart === 0 && e.selectionEnd === e.value.length)).toBe(true);
}

async function newRow(p: Page) {
  await p.getByRole("button", { name: "Add Record" }).click();
  await inlineRow(p).waitFor();
}

describe("the bank daily deposits page", () => {
  it("stores 010325,020325 as two days, under the id the row made, and lists them as chips", async () => {
    const p = await openDeposits();
    await newRow(p);
    await box(p, "date").fill("050325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("010325,020325");
    await expect.poll(() => box(p, "salesCashDate").inputValue()).toBe("01/03/25, 02/03/25");
    await clickAmount(p);
    await p.keyboard.type("250");
    await expect.poll(() => inlineRow(p).locator('[data-field="narration"]').textContent()).toBe(
      "SALES CASH DT: 2025-03-01,2025-03-02 DEPOSITED ON 05/03/25 AED 250.00",
    );
    await saveShot(p, SHOTS, "deposits-add-row.png");
    await p.keyboard.press("Enter");
    await toast(p, "Created").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    const creates = received("create_bank_daily_deposit");
    expect(creates).toHaveLength(1);
    const request = creates[0].params.request as Record<string, unknown>;
    expect(request.id).toMatch(UUID);
    expect(request).toMatchObject({ salesCashDate: "2025-03-01,2025-03-02", date: "2025-03-05T00:00:00.000Z", amount: 250, year: 2025 });
    for (const k of ["type", "bank", "paymentType"]) expect(request).not.toHaveProperty(k);
    expect(stored().find((r) => r.id === request.id)?.salesCashDate).toBe("2025-03-01,2025-03-02");
    const chips = p.locator(`tr[data-row-id="${request.id}"] [data-slot="sales-cash-chip"]`);
    await expect.poll(() => chips.allTextContents()).toEqual(["01/03/25", "02/03/25"]);
    await saveShot(p, SHOTS, "deposits-added.png");
  });

  it("never sends garbage typed into the sales cash box, nor a day too far from the deposit", async () => {
    const p = await openDeposits();
    await newRow(p);
    await box(p, "date").fill("100325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("31/02/25");
    await expect.poll(() => box(p, "salesCashDate").getAttribute("aria-invalid")).toBe("true");
    await clickAmount(p);
    await p.keyboard.type("90");
    await p.keyboard.press("Enter");
    await receivedSoFar(suite.server);
    expect(received("create_bank_daily_deposit")).toHaveLength(0);
    await box(p, "salesCashDate").fill("");
    await box(p, "salesCashDate").click();
    // The demonstration books allow 7 days ("maxSalesCashDateDays").
    await p.keyboard.type("020325");
    await box(p, "amount").click();
    await p.keyboard.press("Enter");
    await expect.poll(() => p.getByText("Sales cash date 02/03/2025 is 8 days before deposit date (max allowed: 7 days)").count()).toBeGreaterThan(0);
    await saveShot(p, SHOTS, "deposits-too-far.png");
    await receivedSoFar(suite.server);
    expect(received("create_bank_daily_deposit")).toHaveLength(0);
  });

  it("creates once when leaving the last box is followed at once by Enter", { retry: 0 }, async () => {
    const p = await openDeposits();
    await suite.server.control("delay", { command: "create_bank_daily_deposit", ms: 600 });
    await newRow(p);
    await box(p, "date").fill("050325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("040325");
    await clickAmount(p);
    await p.keyboard.type("75");
    await p.keyboard.press("Shift+Tab"); // leaves the amount: every field is valid, so it creates
    await p.keyboard.press("Enter");
    await toast(p, "Created").waitFor();
    await receivedSoFar(suite.server);
    expect(received("create_bank_daily_deposit")).toHaveLength(1);
    expect(stored().filter((r) => r.amount === 75 && r.salesCashDate === "2025-03-04")).toHaveLength(1);
  });

  it("stores a deposit once when the answer to its create is lost: the row closes on the stored record", { retry: 0, timeout: 120_000 }, async () => {
    const p = await openDeposits({ clock: true });
    // The server stores the create, then the connection drops before the answer goes out.
    suite.server.script("create_bank_daily_deposit", { swallow: true, terminateAfter: true }, { times: 1 });
    await holdReconnect(suite.server);
    const before = stored().length;
    await newRow(p);
    await box(p, "date").fill("060325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("050325");
    await clickAmount(p);
    await p.keyboard.type("321");
    await p.keyboard.press("Enter");
    await toast(p, "Connection closed").waitFor();
    // (The row may have closed on the stored record already: the key goes to the page then.)
    await p.keyboard.press("Enter");
    // The list read as soon as the connection is back holds it: nothing waits for the server's own wait.
    await reconnectPage(p, suite.server, { clock: true });
    await toast(p, "It was stored before the connection dropped.").waitFor();
    await inlineRow(p).waitFor({ state: "detached" });
    expect(stored()).toHaveLength(before + 1);
    const [sent] = received("create_bank_daily_deposit");
    expect(received("create_bank_daily_deposit")).toHaveLength(1);
    await expect.poll(() => p.locator(`tr[data-row-id="${(sent.params.request as { id: string }).id}"]`).count()).toBe(1);
  });

  // A new deposit's serial number read before the connection went down, or not read as the row
  // opened while it was down: another deposit stored meanwhile takes the next one.
  it.each([
    { when: "read before the connection went down", opened: "before" },
    { when: "not read, the row opened while the connection was down", opened: "during" },
  ] as const)("a new deposit's serial number $when: created with the next free one once the connection is back, and told", { retry: 0, timeout: 120_000 }, async ({ opened }) => {
    const server = suite.server;
    const p = await openDeposits({ clock: true });
    await holdReconnect(server);
    if (opened === "before") {
      await newRow(p);
      await expect.poll(() => box(p, "slNo").inputValue()).not.toBe("");
    }
    await server.control("drop", {});
    await expect.poll(() => p.locator('[data-slot="server-connection-indicator"]').getAttribute("data-state")).not.toBe("connected");
    if (opened === "during") {
      await newRow(p);
      await runClockUntil(p, 15_000, () => toast(p, SERIAL_UNREAD).isVisible());
      expect(await toast(p, SERIAL_UNREAD).locator("[data-description]").textContent()).toBe(
        "It is read again once the connection is back, before the new bank daily deposit is saved.",
      );
    }
    const shown = await box(p, "slNo").inputValue();
    // Another user's deposit takes the next serial number; its push is lost with the connection.
    const next = Math.max(...stored().map((r) => Number(r.slNo) || 0)) + 1;
    await server.control("records", { kind: "BANK_DEPOSIT", year: 2025, records: [{ ...stored()[0], id: randomUUID(), slNo: next }] });
    await box(p, "date").fill("060325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("050325");
    await clickAmount(p);
    await p.keyboard.type("4321");
    await p.keyboard.press("Enter");
    await toast(p, "Not saved yet").waitFor();
    await reconnectPage(p, server, { clock: true });
    await expect.poll(() => stored().filter((r) => r.amount === 4321).length).toBe(1);
    expect(stored().filter((r) => Number(r.slNo) === next)).toHaveLength(1);
    expect(Number(stored().find((r) => r.amount === 4321)!.slNo)).toBe(next + 1);
    if (opened === "during") {
      expect(shown).toBe("");
      await toast(p, SERIAL_UNREAD).waitFor({ state: "detached" });
      return;
    }
    expect(shown).toBe(String(next));
    const moved = toast(p, "The serial number moved");
    await moved.waitFor();
    expect(await moved.locator("[data-description]").textContent()).toBe(
      `Another record was given serial number ${next} while the connection was down: the new bank daily deposit is saved as ${next + 1}.`,
    );
  });

  it("shows a refused duplicate id as an error and adds no second row", { retry: 0 }, async () => {
    const p = await openDeposits();
    const taken = stored()[0];
    // The row's own id collides with a stored one, as a retry of a create that did land would.
    // Request ids come from crypto.randomUUID too, so the stored id goes only to the call the
    // row's id comes from: newUuid reads randomUUID once to test for it, then calls it, where a
    // request calls it straight away.
    await p.evaluate((id) => {
      const real = crypto.randomUUID.bind(crypto);
      let lastReadUncalled = false;
      let planted = false;
      Object.defineProperty(crypto, "randomUUID", {
        configurable: true,
        get() {
          const secondRead = lastReadUncalled;
          lastReadUncalled = true;
          return () => {
            lastReadUncalled = false;
            if (!secondRead || planted) return real();
            planted = true;
            return id;
          };
        },
      });
    }, String(taken.id));
    const before = stored().length;
    await newRow(p);
    await box(p, "date").fill("050325");
    await box(p, "salesCashDate").click();
    await p.keyboard.type("040325");
    await clickAmount(p);
    await p.keyboard.type("12");
    await p.keyboard.press("Enter");
    // The refusal's own text: the row's checks toast too, before anything is sent.
    await toast(p, "UNIQUE constraint failed: bank_daily_deposits.id").waitFor();
    // The create carried the stored id: the server did see a duplicate.
    const creates = received("create_bank_daily_deposit");
    expect(creates.map((r) => (r.params.request as { id: unknown }).id)).toEqual([String(taken.id)]);
    expect(stored().length).toBe(before);
    // The row stays open with what was typed; the table gained no row.
    expect(await box(p, "amount").inputValue()).toBe("12");
    expect(await p.locator(`tr[data-row-id="${taken.id}"]`).count()).toBeLessThan(2);
  });
});
