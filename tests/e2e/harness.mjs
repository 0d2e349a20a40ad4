// What the end-to-end tests and the benchmarks in Node share: the test server, Xvfb with a window
// manager, WebKitWebDriver, and a W3C WebDriver session whose browser is build/velk-web started
// with --automation; and the steps of a user's session that many tests take.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before } from "node:test";

import { BINARY, ORIGIN, ROOT, freshHome, sleep, startDisplay } from "./processes.mjs";
import { Session, startDriver } from "./webdriver.mjs";

export { BINARY, ORIGIN, ROOT, freePort, freshHome, startDisplay } from "./processes.mjs";
export { Session, startDriver } from "./webdriver.mjs";

/** The test server in this process on a free loopback port. */
export async function startServer(opts = {}) {
  const { startTestServer } = await import("../server/server.mjs");
  return startTestServer({ host: "127.0.0.1", port: 0, ...opts });
}

/**
 * The program in a fresh home on a display of its own, with a fresh test server as its configured
 * server, so the connection gate lets the pages through at once.
 */
export async function startProgram(extraEnv = {}) {
  const server = await startServer();
  let display, home, driver, session;
  try {
    display = await startDisplay();
    home = freshHome();
    home.env.VELK_SERVER_URL = `ws://127.0.0.1:${server.port}/ws`;
    driver = await startDriver(display.display, { ...home.env, ...extraEnv });
    session = await Session.create(driver.url);
  } catch (err) {
    // What did start is stopped, or its processes and sockets would keep the test file running
    // long after its hook failed.
    await Promise.resolve(driver?.stop()).catch(() => {});
    display?.stop();
    await Promise.resolve(home?.remove()).catch(() => {});
    await server.close();
    throw err;
  }
  return {
    server,
    display,
    home,
    session,
    async stop() {
      await session.delete();
      await driver.stop();
      display.stop();
      await home.remove();
      await server.close();
    },
  };
}

/** Title, _NET_WM_STATE and size of the program's top-level window, read from the X server. */
export function windowInfo(display, title) {
  const env = { ...process.env, DISPLAY: display };
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { env }).toString();
  for (const line of tree.split("\n").filter((l) => l.includes(`"${title}"`))) {
    const id = line.trim().split(/\s+/)[0];
    let state, geo;
    try {
      state = execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { env, stdio: ["ignore", "pipe", "pipe"] }).toString();
      if (state.includes("not found")) continue; // a helper window of the toolkit, not the frame's client
      geo = execFileSync("xwininfo", ["-id", id], { env, stdio: ["ignore", "pipe", "pipe"] }).toString();
    } catch {
      continue; // gone since the tree was read: a short-lived window of the toolkit, not the frame
    }
    const width = Number(/Width: (\d+)/.exec(geo)?.[1]);
    const height = Number(/Height: (\d+)/.exec(geo)?.[1]);
    return { id, state, width, height };
  }
  return null;
}

/** Whether a file's tests can run: false, or why they are skipped. */
export const skipUnlessBuilt = existsSync(BINARY) ? false : `${BINARY} is not built`;

/**
 * Starts the program before a file's tests and stops it after, unless it is not built. `seed`
 * gives its server the demonstration data; onStart gets the started program. Answers the skip.
 */
export function useProgram(onStart, { seed = false, env } = {}) {
  let app;
  before(async () => {
    if (skipUnlessBuilt) return;
    app = await startProgram(env);
    if (seed) app.server.seed();
    await onStart?.(app);
  });
  after(() => app?.stop());
  return skipUnlessBuilt;
}

const pathOf = async (session) => new URL(await session.url()).pathname;

/** Opens the login page, signs in with the PIN and waits for the dashboard. */
export async function signIn(session, pin = "1234") {
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => (await pathOf(session)) === "/login", "the login page", 40000);
  await enterPin(session, pin);
}

/** Signs in with the PIN on the login page the window shows, and waits for the dashboard. */
export async function enterPin(session, pin) {
  await session.type("#pin", pin);
  await session.clickButton("Sign In");
  await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 30000);
}

/** Creates the first administrator on the login page of a server that has no users yet. */
export async function createFirstAdmin(session, name, pin) {
  await session.waitFor(async () => (await pathOf(session)) === "/login", "the login page", 40000);
  await session.type("#adminName", name);
  await session.type("#adminPin", pin);
  await session.type("#confirmPin", pin);
  await session.clickButton("Create Admin Account");
}

/** Follows a link of the menu and waits for `css` (the new page's own rows, say). */
export async function followLink(session, href, css) {
  await session.execute("document.querySelector(arguments[0]).click()", [`a[href="${href}"]`]);
  await session.find(css, 30000);
}

/** Saves a screenshot of the window as `name` in $VELK_SHOTS_DIR, when that is set. */
export async function saveShot(session, name) {
  const dir = process.env.VELK_SHOTS_DIR;
  if (dir) writeFileSync(path.join(dir, name), Buffer.from(await session.screenshot(), "base64"));
}

/**
 * Presses the pointer at the top left of the display and carries it down and right, or to the
 * screen point `to` (resting over it a moment, so the page can mark what is under it), then lets go.
 */
export async function dragPointer(display, to) {
  const x = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } });
  const [tx, ty] = to ?? [700, 400];
  x("mousemove", "100", "100");
  x("mousedown", "1");
  for (let i = 1; i <= 20; i++) {
    x("mousemove", String(Math.round(100 + ((tx - 100) * i) / 20)), String(Math.round(100 + ((ty - 100) * i) / 20)));
    await sleep(50);
  }
  if (to) {
    await sleep(300);
    x("mousemove", String(tx + 1), String(ty + 1));
    await sleep(300);
  }
  x("mouseup", "1");
}

/** Where the page's point (x, y) is on the screen: the view fills the window's client area. */
export function screenPointOf(display, title, x, y) {
  const win = windowInfo(display, title);
  if (!win) throw new Error(`no window "${title}"`);
  const geo = execFileSync("xwininfo", ["-id", win.id], { env: { ...process.env, DISPLAY: display } }).toString();
  const left = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(geo)[1]);
  const top = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(geo)[1]);
  return [Math.round(left + x), Math.round(top + y)];
}

/**
 * Drags files from a source window at the top left onto the program's window, as a user does
 * from a file manager. The source stays a moment after the drop, for the data to be fetched.
 */
export async function dragFiles(display, files, to) {
  const source = spawn(path.join(ROOT, "build/e2e_drag_source"), files, { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  try {
    await sleep(1000);
    await dragPointer(display, to);
    await sleep(500);
  } finally {
    source.kill();
  }
}
