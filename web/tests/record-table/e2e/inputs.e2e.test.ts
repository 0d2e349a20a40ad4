// The inline inputs in a real browser: the masked date box's states with the error tooltip, and
// the field-memory box's suggestions and learning.
import { describe, expect, it } from "vitest";

import { browserSuite, saveShot, shotsDir } from "../../support/browser";
import { mount, openHarness } from "../harness/serve";

const SHOTS = shotsDir("velk-record-table-shots");
const suite = browserSuite({ server: { seed: true } });

describe("masked date box", () => {
  it("reports partial, invalid and complete, and gives the form only a real day", async () => {
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mount(page, "inputs", {});
    const input = page.locator('input[name="pvDate"]');
    await input.click();
    await input.pressSequentially("1501");
    expect(await input.inputValue()).toBe("15/01/");
    expect(await page.getByTestId("date-status").innerText()).toBe("partial");
    await page.getByTestId("field-error").getByText("Invalid date").waitFor();
    await saveShot(page, SHOTS, "masked-date-partial.png");
    await input.pressSequentially("24");
    expect(await page.getByTestId("date-value").innerText()).toBe("2024-01-15");
    expect(await page.getByTestId("date-status").innerText()).toBe("complete");
    expect(await page.getByTestId("field-error").count()).toBe(0);

    await input.fill("");
    await input.pressSequentially("310224");
    expect(await page.getByTestId("date-status").innerText()).toBe("invalid");
    expect(await input.getAttribute("aria-invalid")).toBe("true");
    // The form still holds the last real day; the status is what stops the save.
    expect(await page.getByTestId("date-value").innerText()).toBe("");
  });
});

describe("field memory box", () => {
  it("offers the linked entries first under Suggested, then All, and learns the value on leaving", async () => {
    // The column's own entries are asked for first, then those of the linked payee.
    suite.server.script("get_field_memory", { result: [{ id: 2, value: "fuel" }, { id: 3, value: "Cleaning" }] }, { times: 1 });
    suite.server.script("get_field_memory", { result: [{ id: 1, value: "Rent May", useCount: 3 }, { id: 4, value: "Fuel", useCount: 1 }] });
    suite.server.script("record_field_memory", { result: { id: 9, value: "Cleaning", useCount: 1 } });
    const page = await openHarness(suite.browser, suite.server, "1234");
    await mount(page, "inputs", {});
    const box = page.getByRole("combobox");
    await box.click();
    const list = page.getByRole("listbox");
    await list.getByText("Suggested").waitFor();
    const texts = (await list.innerText()).split("\n").filter((t) => t.trim() !== "");
    expect(texts).toEqual(["Suggested", "Rent May", "3x", "Fuel", "1x", "All", "Cleaning"]);
    await saveShot(page, SHOTS, "field-memory.png");
    await box.pressSequentially("c");
    expect((await list.innerText()).split("\n").filter((t) => t.trim() !== "")).toEqual(["Cleaning"]);
    await box.press("Enter");
    expect(await box.inputValue()).toBe("Cleaning");
    await page.mouse.click(900, 700);
    const [learned] = await suite.server.waitForCommand("record_field_memory");
    expect(learned.params).toMatchObject({ request: { tableId: "bank-payments", columnId: "description", value: "Cleaning" } });
    await page.getByTestId("memory-value").getByText("Cleaning").waitFor();
  });
});
