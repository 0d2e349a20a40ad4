// The real window: title and size, routes, the command bridge and native events.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { BINARY, ORIGIN, ROOT, Session, dragPointer, startDriver, startProgram, windowInfo } from "./harness.mjs";
import { processesOfHome } from "./processes.mjs";

const skip = existsSync(BINARY) ? false : `${BINARY} is not built`;
let app, display, session, home, server;

before(async () => {
  if (skip) return;
  app = await startProgram({ PORT: undefined });
  ({ display, session, home, server } = app);
});

after(() => app?.stop());

// At /dashboard, or sent to the login page by the route guard (no user signed in) with the path
// it checked: "/dashboard", or "/transactions" when the guard saw that page before its redirect.
const atDashboard = (start) => async () => {
  const u = new URL(await session.url());
  const back = u.searchParams.get("returnUrl");
  return u.pathname === "/dashboard" || (u.pathname === "/login" && (back === "/dashboard" || back === start));
};

test("the window is titled VELK App and opens maximized", { skip }, async () => {
  const info = await session.waitFor(() => windowInfo(display.display, "VELK App"), "the window");
  assert.match(info.state, /_NET_WM_STATE_MAXIMIZED_VERT/);
  assert.match(info.state, /_NET_WM_STATE_MAXIMIZED_HORZ/);
  assert.ok(info.width > 800 && info.height > 600, `maximized size ${info.width}x${info.height}`);

  execFileSync("wmctrl", ["-i", "-r", info.id, "-b", "remove,maximized_vert,maximized_horz"], {
    env: { ...process.env, DISPLAY: display.display },
  });
  const restored = await session.waitFor(() => {
    const w = windowInfo(display.display, "VELK App");
    return w && !w.state.includes("MAXIMIZED") ? w : null;
  }, "the restored window");
  assert.deepEqual([restored.width, restored.height], [800, 600]);
});

for (const start of ["/", "/transactions"]) {
  test(`"${start}" ends at /dashboard`, { skip }, async () => {
    await session.navigate(ORIGIN + start);
    await session.waitFor(atDashboard(start), "/dashboard");
    // The router moves inside the document; the new page's title follows within moments.
    await session.waitFor(async () => (await session.title()) === "VELK Transactions App", "the title", 5000);
  });
}

test("a full load of /admin/settings/ serves the settings page", { skip }, async () => {
  await session.navigate(`${ORIGIN}/admin/settings/`);
  // The index page would redirect to /dashboard; the settings page stays on its route, or the
  // route guard sends a signed-out user to the login page with the route to come back to.
  const where = await session.waitFor(async () => {
    const u = new URL(await session.url());
    const h1 = await session.execute("return document.querySelector('h1')?.textContent ?? ''");
    if (u.pathname.startsWith("/admin/settings") && h1 === "Settings") return "settings";
    if (u.pathname === "/login" && u.searchParams.get("returnUrl")?.startsWith("/admin/settings")) return "login";
    return null;
  }, "the settings page");
  assert.ok(where);
});

test("a path that names no file serves the index page and ends at /dashboard", { skip }, async () => {
  await session.navigate(`${ORIGIN}/no/such/page`);
  await session.waitFor(atDashboard("/dashboard"), "/dashboard");
});

test("pages call native commands through the bridge", { skip }, async () => {
  assert.deepEqual(await session.invoke("get_server_port"), { ok: "2577" });
  assert.deepEqual(await session.invoke("window|close"), { err: "Command window|close not allowed by ACL" });
  assert.deepEqual(await session.invoke("Log_message", { level: "info", message: "x" }), {
    err: "Command Log_message not found",
  });
  assert.deepEqual(await session.invoke("log_message", { level: "info" }), {
    err: "invalid args `message` for command `log_message`: command log_message missing required key message",
  });
  assert.deepEqual(await session.invoke("log_message", { level: "warning", message: "x", client_id: "c" }), {
    ok: null,
  });
});

test("a native event reaches the page intact", { skip }, async () => {
  const payload = { text: 'quote " and </script> and \u2028 line', n: [1, { b: null }] };
  const got = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const payload = arguments[0];
     window.__VELK__.listen("E2E_EVENT", (e) => done(e.payload)).then(() =>
       window.__VELK__.invoke("event|emit", { event: "E2E_EVENT", payload }));`,
    [payload],
  );
  assert.deepEqual(got, payload);
});

// The program's own process (not its web processes), by the home it runs in.
function programPid() {
  const binary = realpathSync(BINARY);
  return processesOfHome(home.home).find((pid) => {
    try {
      return realpathSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  });
}
const residentKb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "latin1"))[1]);

test("event batches sent to a listening page leave the program's memory as it was", { skip }, async () => {
  const pid = programPid();
  assert.ok(pid, "the program's process");
  const size = 4 << 20;
  // `n` events of `size` bytes, each emitted once the page has the one before, so each goes out
  // in a batch of its own.
  const send = (n) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const [n, size] = arguments;
       const text = "x".repeat(size);
       let got = 0;
       const next = () => window.__VELK__.invoke("event|emit", { event: "E2E_BULK", payload: text });
       window.__bulk = () => (++got === n ? done(got) : next());
       (window.__bulkListening ??= window.__VELK__.listen("E2E_BULK", (e) => window.__bulk(e))).then(next);`,
      [n, size],
    );
  assert.equal(await send(4), 4);
  const before = residentKb(pid);
  const n = 24;
  for (let sent = 0; sent < n; sent += 4) assert.equal(await send(4), 4);
  const grown = residentKb(pid) - before;
  // Kept batches would hold at least what was sent.
  assert.ok(grown < (n * size) / 1024 / 3, `grew ${grown} kB over ${(n * size) >> 20} MB sent`);
});

test("get_server_port answers the PORT of the program's environment", { skip }, async () => {
  const other = await startDriver(display.display, { ...home.env, PORT: "3456" });
  const s = await Session.create(other.url);
  try {
    await s.waitFor(async () => (await s.execute("return !!window.__VELK__")) === true, "the bridge");
    assert.deepEqual(await s.invoke("get_server_port"), { ok: "3456" });
  } finally {
    await s.delete();
    await other.stop();
  }
});

test("malformed bridge messages get an error answer and the program lives on", { skip }, async () => {
  const answers = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const h = window.webkit.messageHandlers.velk;
     Promise.all(["garbage", 42, "[]", '{"cmd":7}'].map((m) => h.postMessage(m).catch((e) => "rejected " + e)))
       .then(done);`,
  );
  for (const a of answers) assert.equal(JSON.parse(a).err.startsWith("malformed bridge message"), true, a);
  assert.deepEqual(await session.invoke("get_server_port"), { ok: "2577" });
});

test("a page outside our origin gets no answers from the bridge", { skip }, async () => {
  await session.navigate("about:blank");
  const answer = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.velk.postMessage(JSON.stringify({ cmd: "get_server_port", args: {} }))
       .then((a) => done(JSON.parse(a)), (e) => done("rejected " + e));`,
  );
  assert.deepEqual(answer, { err: "bridge calls are only answered for this application's pages" });
  await session.navigate(`${ORIGIN}/login`);
});

test("notifications are permitted for our pages", { skip }, async () => {
  assert.deepEqual(await session.invoke("notification|is_permission_granted"), { ok: true });
  assert.equal(await session.execute("return Notification.permission"), "granted");
});

test("the view never leaves our origin", { skip }, async () => {
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => new URL(await session.url()).pathname === "/login", "/login");
  const before = await session.url();
  // A navigation the window allowed would first ask the page to unload.
  await session.execute(
    "window.__left = false; addEventListener('beforeunload', () => (window.__left = true)); location.href = 'https://example.invalid/'; window.open('https://example.invalid/x')",
  );
  // The navigation's question reaches the window a page timer later; a bridge call sent after
  // that is answered behind the window's verdict on it.
  const answer = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     setTimeout(() => window.__VELK__.invoke("get_server_port").then(() => done(window.__left), (e) => done("rejected " + e)));`,
  );
  assert.equal(answer, false);
  assert.equal(await session.url(), before);
});

test("local storage survives a restart", { skip }, async () => {
  const d = await startDriver(display.display, { ...home.env });
  let s = await Session.create(d.url);
  try {
    await s.waitFor(async () => (await s.execute("return !!window.__VELK__")) === true, "the bridge");
    await s.execute("localStorage.setItem('e2e-persist', 'kept')");
    await s.delete();
    // Local storage is written behind the page's back; give it a moment before the restart.
    await new Promise((r) => setTimeout(r, 1500));
    s = await Session.create(d.url);
    await s.waitFor(async () => (await s.execute("return !!window.__VELK__")) === true, "the bridge");
    assert.equal(await s.execute("return localStorage.getItem('e2e-persist')"), "kept");
  } finally {
    await s.delete();
    await d.stop();
  }
});

test("a copy of the executable in an empty folder serves the pages", { skip }, async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), "velk-copy-"));
  const copy = path.join(dir, "velk-web");
  copyFileSync(BINARY, copy);
  const d = await startDriver(display.display, { ...home.env });
  const s = await Session.create(d.url, ["--automation"], copy);
  try {
    await s.waitFor(async () => (await s.execute("return !!window.__VELK__")) === true, "the bridge");
    await s.waitFor(async () => (await s.title()) === "VELK Transactions App", "the title", 5000);
    assert.deepEqual(await s.invoke("get_server_port"), { ok: "2577" });
  } finally {
    await s.delete();
    await d.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a file dropped on the window reaches the page as a local path with a position", { skip }, async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), "velk-drop-"));
  const file = path.join(dir, "statement 2026 #1.xlsx");
  writeFileSync(file, "data");
  const env = { ...process.env, DISPLAY: display.display };
  // A window at the top left that offers the file as a drag; the pointer carries it over ours.
  const source = spawn(path.join(ROOT, "build/e2e_drag_source"), [file], { env, stdio: "ignore" });
  try {
    await session.navigate(`${ORIGIN}/login`);
    await session.waitFor(async () => new URL(await session.url()).pathname === "/login", "/login");
    const before = await session.url();
    await new Promise((r) => setTimeout(r, 1000));
    const seen = session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const seen = [];
       Promise.all(["velk://drag-enter", "velk://drag-over", "velk://drag-drop", "velk://drag-leave"].map((n) =>
         window.__VELK__.listen(n, (e) => {
           seen.push([e.event, e.payload]);
           if (e.event === "velk://drag-drop") done(seen);
         }))).then(() => setTimeout(() => done(seen), 15000));`,
    );
    await new Promise((r) => setTimeout(r, 500));
    await dragPointer(display.display);
    const events = await seen;
    const names = events.map(([n]) => n).filter((n) => n !== "velk://drag-over");
    assert.deepEqual(names, ["velk://drag-enter", "velk://drag-drop"]);
    const drop = events.at(-1)[1];
    assert.deepEqual(drop.paths, [file]);
    assert.ok(drop.position.x > 0 && drop.position.y > 0, JSON.stringify(drop.position));
    assert.equal(await session.url(), before, "a drop never navigates the view");
  } finally {
    source.kill();
    rmSync(dir, { recursive: true, force: true });
  }
});
