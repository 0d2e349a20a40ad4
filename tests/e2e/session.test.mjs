// A user's session in the real window against the test server: sign-in, the page connection's
// "auth", and a server push reaching the page through the native connection.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ORIGIN, createFirstAdmin, saveShot, useProgram } from "./harness.mjs";

let display, session, home, server;
const skip = useProgram((app) => ({ display, session, home, server } = app));

const pathOf = async () => new URL(await session.url()).pathname;

test("first administrator, sign-in with the PIN, and the dashboard", { skip, timeout: 90000 }, async () => {
  await session.navigate(`${ORIGIN}/`);
  await createFirstAdmin(session, "Asha", "4321");
  await session.type("#pin", "4321");
  await saveShot(session, "desktop-sign-in.png");
  await session.clickButton("Sign In");
  await session.waitFor(async () => (await pathOf()) === "/dashboard", "/dashboard", 20000);
  // Past the gate's splash, the main layout shows.
  await session.waitFor(async () => (await session.text("main h1")) === "Dashboard", "the dashboard", 20000);
  await saveShot(session, "desktop-dashboard.png");
});

test("the page connection authenticates with the version and platform", { skip }, async () => {
  // The page's one connection carries the signed-in user.
  const page = await session.waitFor(async () => {
    const conns = await server.control("connections");
    return conns.find((c) => c.user === "Asha");
  }, "the page connection of the signed-in user", 20000);
  assert.equal(page.appVersion, "3.2.8");
  assert.equal(page.platform, "linux");
});

test("the page connection lives in the socket worker, and comes back there once lost", { skip }, async () => {
  // Sockets the page's own thread opens from now on are counted.
  await session.execute(
    `const Own = window.WebSocket;
     window.__pageSockets = 0;
     window.WebSocket = class extends Own { constructor(...a) { super(...a); window.__pageSockets++; } };`,
  );
  const pageConn = async () => (await server.control("connections")).find((c) => c.user === "Asha" && c.appVersion);
  const lost = await pageConn();
  await server.control("drop", { conn: lost.id });
  const back = await session.waitFor(async () => {
    const c = await pageConn();
    return c && c.id !== lost.id ? c : null;
  }, "the page connection back with its user", 30000);
  assert.equal(back.platform, "linux");
  assert.equal(await session.execute("return window.__pageSockets"), 0);
});

test("a server push reaches the page as a native event", { skip }, async () => {
  // The native connection is the one that authenticated without a version.
  await session.waitFor(async () => {
    const conns = await server.control("connections");
    return conns.some((c) => c.authed && !c.appVersion);
  }, "the native connection", 20000);
  const data = { type: "BankPayment", action: "create", data: { id: "p1", amount: 12.5 }, client_id: "other" };
  const [received] = await Promise.all([
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__VELK__.listen("DATA_CHANGED", (e) => done(e.payload));`,
    ),
    new Promise((r) => setTimeout(r, 500)).then(() => server.control("push", { event: "DATA_CHANGED", data })),
  ]);
  assert.deepEqual(received, data);
});

const ALT = "\uE00A", CTRL = "\uE009", TAB = "\uE004";

test("Alt shortcuts navigate in the real window", { skip }, async () => {
  for (const [keys, route] of [["2", "/bank-payments"], ["1", "/bank-daily-deposits"], [",", "/admin/settings"], ["h", "/dashboard"]]) {
    await session.keys([ALT], [keys]);
    await session.waitFor(async () => (await pathOf()) === route, route);
  }
});

test("Ctrl+Tab reaches the page", { skip }, async () => {
  await session.execute(`window.__keys = []; window.addEventListener("keydown", (e) =>
    window.__keys.push([e.ctrlKey, e.shiftKey, e.code]));`);
  await session.keys([CTRL], [TAB]);
  const seen = await session.waitFor(
    async () => (await session.execute("return window.__keys")).find((k) => k[2] === "Tab"),
    "Ctrl+Tab on the page",
  );
  assert.deepEqual(seen, [true, false, "Tab"]);
  assert.equal(await pathOf(), "/dashboard");
});
