// Every page write control below, under the two answers that leave a write unknown: the page's
// wait runs out and the answer comes late on the same connection, and the connection drops with
// the server storing the write after it. Each row ends with what the page shows beside what the
// server stored: the settled state, whichever way it was settled.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { authsSoFar, connectedAgain, openSignedIn, toast } from "../../nav/e2e/session";
import { browserSuite, runClockUntil, type TestServer } from "../../support/browser";

const suite = browserSuite({ server: { seed: true } });

type Ctx = { conn: { ws: { terminate(): void } } };
type Handler = (ctx: Ctx) => unknown;
const handlerOf = (server: TestServer, command: string): Handler =>
  (server as unknown as { commands: Map<string, { handler: Handler }> }).commands.get(command)!.handler;

const storedRule = (server: TestServer, name: string) =>
  (server as unknown as { reminders: { configs: { name: string; isActive: boolean }[] } }).reminders.configs.find((c) => c.name === name);
const card = (p: Page, name: string) => p.locator('[data-slot="reminder-card"]', { hasText: name });

interface Control {
  control: string;
  command: string;
  path: string;
  /** The page is ready for the press. */
  ready(p: Page): Promise<void>;
  press(p: Page): Promise<void>;
  /** Waits until the page shows the write stored. */
  showsStored(p: Page): Promise<void>;
  /** The server holds the write. */
  stored(server: TestServer): boolean;
}

const RULE = "Payment narrations";

// The page write controls, each with what the page shows once its write is stored.
const CONTROLS: Control[] = [
  {
    control: "reminder active badge",
    command: "update_reminder_config",
    path: "/admin/reminders",
    ready: (p) => card(p, RULE).getByRole("button", { name: "Inactive" }).waitFor(),
    press: (p) => card(p, RULE).getByRole("button", { name: "Inactive" }).click(),
    showsStored: (p) => card(p, RULE).getByRole("button", { name: "Active", exact: true }).waitFor(),
    stored: (server) => storedRule(server, RULE)?.isActive === true,
  },
  {
    control: "reminder delete",
    command: "delete_reminder_config",
    path: "/admin/reminders",
    ready: (p) => card(p, RULE).waitFor(),
    press: async (p) => {
      p.once("dialog", (d) => void d.accept());
      await card(p, RULE).getByRole("button", { name: "Delete" }).click();
    },
    showsStored: (p) => card(p, RULE).waitFor({ state: "detached" }),
    stored: (server) => storedRule(server, RULE) === undefined,
  },
];

interface Timing {
  timing: string;
  drive(p: Page, server: TestServer, c: Control): Promise<void>;
}

const NO_ANSWER_YET = "The server has not answered yet";
const DONE_AFTER_ALL = "Done after all";

const TIMINGS: Timing[] = [
  {
    timing: "the wait runs out, then the answer comes late",
    drive: async (p, server, c) => {
      let release!: () => void;
      const gate = new Promise<void>((r) => (release = r));
      const real = handlerOf(server, c.command);
      server.script(c.command, { fn: async (ctx: Ctx) => (await gate, real(ctx)) }, { times: 1 });
      await c.press(p);
      await server.waitForCommand(c.command);
      await p.clock.runFor(30_500);
      await toast(p, NO_ANSWER_YET).waitFor();
      release();
    },
  },
  {
    timing: "the connection drops and the server stores it after",
    drive: async (p, server, c) => {
      const real = handlerOf(server, c.command);
      const auths = authsSoFar(server);
      server.script(c.command, { fn: (ctx: Ctx) => (ctx.conn.ws.terminate(), real(ctx)) }, { times: 1 });
      await c.press(p);
      await server.waitForCommand(c.command);
      await toast(p, NO_ANSWER_YET).waitFor();
      await connectedAgain(p, server, auths);
      // Past the server's own wait for it, a second at a time until a read of what it changed
      // tells (one long jump could run out the toast that says so).
      await runClockUntil(p, 30_500, () => toast(p, DONE_AFTER_ALL).isVisible());
    },
  },
];

const ROWS = CONTROLS.flatMap((c) => TIMINGS.map((t) => ({ name: `${c.control}: ${t.timing}`, c, t })));

describe.concurrent("a page write whose answer did not come shows what the server stored", () => {
  it.each(ROWS)("$name", async ({ c, t }) => {
    const server = suite.server;
    const p = await openSignedIn(suite, "Admin", c.path, { clock: true });
    await c.ready(p);
    await t.drive(p, server, c);
    await c.showsStored(p);
    expect(c.stored(server)).toBe(true);
    await toast(p, DONE_AFTER_ALL).waitFor();
    expect(server.received({ command: c.command })).toHaveLength(1);
  });
});
