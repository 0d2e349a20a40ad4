// A settings save whose answer comes late, after the user went on: the page follows the server.
// Its own late save is never called another administrator's, and when it lands after a later
// save (sent again at the user's word), the page says which value the server now holds and offers
// to save the later one again. Each row ends with the value the server holds.
import type { Page } from "playwright-core";
import { describe, it } from "vitest";

import { browserSuite, expect, PAST_WRITE_WAIT_MS, runClockUntil } from "../../support/browser";
import { openSignedIn, toast } from "../../nav/e2e/session";

const suite = browserSuite({ server: { seed: true } });
const KEY = "maxSalesCashDateDays";
// The field as the page labels it; a message never names the raw key.
const LABEL = "Maximum Days Difference";
const days = (p: Page) => p.locator(`#${KEY}`);
const save = (p: Page) => p.getByRole("button", { name: "Save Settings" });
const ANOTHER = "Changed by another administrator";
const EARLIER_LANDED = "An earlier save reached the server after your later one";

// The first save of the days is held by the server until the test answers it; the page waits past its 30 s.
async function saveHeld(p: Page, value: string) {
  let answer!: () => void;
  const answered = new Promise<void>((r) => (answer = r));
  const real = suite.server.commands.get("save_app_setting")!.handler as (ctx: unknown) => unknown;
  suite.server.script("save_app_setting", { fn: async (ctx: unknown) => (await answered, real(ctx)) }, { times: 1 });
  await days(p).fill(value);
  await save(p).click();
  await suite.server.waitForCommand("save_app_setting");
  expect(await runClockUntil(p, PAST_WRITE_WAIT_MS, () => toast(p, "The server has not answered yet").isVisible())).toBe(true);
  return answer;
}

describe("general settings: a save answered late", () => {
  it.each([
    {
      name: "the user typed on meanwhile: their own late save is theirs, never another administrator's, and their value stays to save",
      then: async (p: Page, answer: () => void) => {
        await days(p).fill("45");
        const reads = () => suite.server.received({ command: "get_app_setting" }).length;
        const before = reads();
        answer();
        await toast(p, "Done after all").waitFor();
        // The page reads the value again once the save is settled, and takes it in.
        await expect.poll(reads).toBeGreaterThan(before);
        await p.clock.runFor(500);
        expect(await p.getByText(ANOTHER).count()).toBe(0);
        await expect.poll(() => days(p).inputValue()).toBe("45");
        await save(p).click();
        await toast(p, "Settings saved successfully").waitFor();
        return "45";
      },
    },
    {
      name: "sent again and a later value saved meanwhile: said which value the server now holds, and Save the later one again stores it",
      then: async (p: Page, answer: () => void) => {
        await days(p).fill("45");
        await save(p).click();
        await toast(p, "Allow sending again").getByRole("button", { name: "Allow sending again" }).click();
        await save(p).click();
        await toast(p, "Settings saved successfully").waitFor();
        expect(suite.server.settings.get(KEY)).toBe("45");
        answer();
        const told = toast(p, EARLIER_LANDED);
        await told.waitFor();
        // Said whole: each value in its place.
        expect(await told.locator("[data-title]").textContent()).toBe(EARLIER_LANDED);
        expect(await told.locator("[data-description]").textContent()).toBe(`The server now holds ${LABEL} 31, not your later ${LABEL} 45.`);
        // The form shows what the server holds.
        await expect.poll(() => days(p).inputValue()).toBe("31");
        expect(suite.server.settings.get(KEY)).toBe("31");
        await told.getByRole("button", { name: "Save the later one again" }).click();
        const again = toast(p, "Saved again");
        await again.waitFor();
        expect(await again.locator("[data-description]").textContent()).toBe(`The server holds ${LABEL} 45.`);
        await expect.poll(() => days(p).inputValue()).toBe("45");
        return "45";
      },
    },
    {
      name: "pressed again once the late answer came: said that its value went out with the first, and nothing more sent",
      then: async (p: Page, answer: () => void) => {
        answer();
        await toast(p, "Done after all").waitFor();
        const sent = suite.server.received({ command: "save_app_setting" }).length;
        await save(p).click();
        const said = toast(p, "Already sent");
        await said.waitFor();
        expect(await said.locator("[data-title]").textContent()).toBe(
          "Already sent: Maximum Days Difference “31” went out with your earlier save, and the server holds it. Nothing more was sent.",
        );
        await p.clock.runFor(500);
        expect(suite.server.received({ command: "save_app_setting" }).length).toBe(sent);
        expect(await toast(p, "Nothing was changed").count()).toBe(0);
        return "31";
      },
    },
  ])("$name", { timeout: 90_000 }, async ({ then }) => {
    suite.server.settings.set(KEY, "30");
    const p = await openSignedIn(suite, "Admin", "/admin/settings", { clock: true });
    await expect.poll(() => days(p).inputValue()).toBe("30");
    const answer = await saveHeld(p, "31");
    const want = await then(p, answer);
    await expect.poll(() => suite.server.settings.get(KEY)).toBe(want);
    expect(await p.getByText(ANOTHER).count()).toBe(0);
  });
});

// One user in two windows is one user: a save of this window that lands after a later save of the
// other window is told in both, the value the server holds in its place, and either may save the
// later one again. Neither calls the other window another administrator.
describe("general settings: one user in two windows", () => {
  it("the first window's earlier save lands after the other's later one: told in both, and the later one saved again", { timeout: 90_000 }, async () => {
    suite.server.settings.set(KEY, "30");
    const a = await openSignedIn(suite, "Admin", "/admin/settings");
    await expect.poll(() => days(a).inputValue()).toBe("30");
    const b = await a.context().newPage();
    await b.goto(a.url());
    await expect.poll(() => days(b).inputValue()).toBe("30");
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const real = suite.server.commands.get("save_app_setting")!.handler as (ctx: unknown) => unknown;
    suite.server.script("save_app_setting", { fn: async (ctx: unknown) => (await gate, real(ctx)) }, { times: 1 });
    await days(a).fill("31");
    await save(a).click();
    await suite.server.waitForCommand("save_app_setting");
    await days(b).fill("45");
    await save(b).click();
    await toast(b, "Settings saved successfully").waitFor();
    expect(suite.server.settings.get(KEY)).toBe("45");
    release();
    await toast(a, "Settings saved successfully").waitFor();
    expect(suite.server.settings.get(KEY)).toBe("31");

    const said = async (p: Page) => {
      const told = toast(p, EARLIER_LANDED);
      await told.waitFor();
      return [await told.locator("[data-title]").textContent(), await told.locator("[data-description]").textContent()];
    };
    expect(await said(a)).toEqual([
      EARLIER_LANDED,
      `This window's save reached the server after your other window's later one. The server now holds ${LABEL} 31, not your later ${LABEL} 45.`,
    ]);
    expect(await said(b)).toEqual([
      EARLIER_LANDED,
      `Your other window's save reached the server after this window's later one. The server now holds ${LABEL} 31, not your later ${LABEL} 45.`,
    ]);
    // Both show what the server holds; neither names another administrator.
    await expect.poll(() => days(b).inputValue()).toBe("31");
    expect(await days(a).inputValue()).toBe("31");
    expect((await a.getByText(/another administrator/i).count()) + (await b.getByText(/another administrator/i).count())).toBe(0);

    await toast(b, EARLIER_LANDED).getByRole("button", { name: "Save the later one again" }).click();
    const again = toast(b, "Saved again");
    await again.waitFor();
    expect(await again.locator("[data-description]").textContent()).toBe(`The server holds ${LABEL} 45.`);
    await expect.poll(() => suite.server.settings.get(KEY)).toBe("45");
    await expect.poll(() => days(a).inputValue()).toBe("45");
    await expect.poll(() => days(b).inputValue()).toBe("45");
  });
});
