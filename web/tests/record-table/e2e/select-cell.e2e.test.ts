// A select cell that changes in place: reached by the pointer or the keyboard it works as the kit's
// Select, and before anyone reaches it, it draws exactly as that Select's closed trigger.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { browserSuite } from "../../support/browser";
import { openFixture, payments, row } from "./fixture";

const suite = browserSuite({ server: {} });
const open = (records: Record<string, unknown>[]) => {
  suite.server.addUser({ name: "Admin", pin: "1234", role: "ADMIN" });
  return openFixture(suite, { records, saves: true });
};

const trigger = (p: Page, id: number, column: string) => row(p, id).locator(`td[data-column-id="${column}"] [role="combobox"]`);

async function saved(at: number) {
  await expect.poll(() => suite.server.received({ command: "update_bank_payment" }).length).toBeGreaterThan(at);
  return suite.server.received({ command: "update_bank_payment" })[at].params;
}

// Tab from the row's payment type until the status trigger has focus.
async function tabTo(p: Page, id: number) {
  await trigger(p, id, "paymentType").focus();
  for (let i = 0; i < 40; i++) {
    await p.keyboard.press("Tab");
    const there = await p.evaluate(() => document.activeElement?.closest("td")?.getAttribute("data-column-id"));
    if (there === "status") return;
  }
  throw new Error("Tab never reached the status cell");
}

// The element as drawn: tag, attributes (ids made by the Select aside) and children, in order.
const drawn = (l: Locator) =>
  l.evaluate((el) => {
    const walk = (n: Element): unknown => ({
      tag: n.tagName,
      attrs: [...n.attributes].filter((a) => !a.value.startsWith("radix-")).map((a) => `${a.name}=${a.value}`).sort(),
      text: [...n.childNodes].filter((c) => c.nodeType === 3).map((c) => c.textContent).join(""),
      children: [...n.children].map(walk),
    });
    return walk(el);
  });

describe("a select cell that changes in place", () => {
  it("changes a status by pointer, by Tab and Enter, and by a letter typed on the closed trigger", async () => {
    const p = await open(payments(6));

    await trigger(p, 6, "status").click();
    await p.getByRole("option", { name: "CANCELLED" }).click();
    expect(await saved(0)).toMatchObject({ id: "6", request: { status: "CANCELLED" } });
    await expect.poll(() => trigger(p, 6, "status").textContent()).toBe("CANCELLED");

    await tabTo(p, 5);
    await p.keyboard.press("Enter");
    await p.getByRole("listbox").waitFor();
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Enter");
    expect(await saved(1)).toMatchObject({ id: "5", request: { status: "COMPLETED" } });
    await expect.poll(() => trigger(p, 5, "status").textContent()).toBe("COMPLETED");

    await tabTo(p, 4);
    await p.keyboard.press("c");
    expect(await saved(2)).toMatchObject({ id: "4", request: { status: "COMPLETED" } });
    await expect.poll(() => trigger(p, 4, "status").textContent()).toBe("COMPLETED");
    expect(await p.getByRole("listbox").count()).toBe(0);
  });

  it("draws the same before and after the pointer reaches it", async () => {
    const p = await open(payments(3));
    const cell = row(p, 3).locator('td[data-column-id="status"]');
    await p.mouse.move(1, 1);
    const before = { dom: await drawn(cell), shot: await cell.screenshot() };
    await cell.hover();
    await p.mouse.move(1, 1);
    await expect.poll(() => drawn(cell)).toEqual(before.dom);
    expect((await cell.screenshot()).equals(before.shot)).toBe(true);
  });
});
