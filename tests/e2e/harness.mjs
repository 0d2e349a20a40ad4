// What the end-to-end tests and the benchmarks in Node share: the test server, Xvfb with a window
// manager, WebKitWebDriver, and a W3C WebDriver session whose browser is build/velk-web started
// with --automation.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { rm } from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const BINARY = process.env.VELK_BINARY ?? path.join(ROOT, "build/velk-web");
export const ORIGIN = "velk://localhost";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

/** The test server in this process on a free loopback port. */
export async function startServer(opts = {}) {
  const { startTestServer } = await import("../server/server.mjs");
  return startTestServer({ host: "127.0.0.1", port: 0, ...opts });
}

/** Xvfb on a free display, with openbox so windows can be maximized. */
export async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let buf = "";
    const t = setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
    xvfb.stdio[3].on("data", (d) => {
      buf += d;
      if (buf.includes("\n")) {
        clearTimeout(t);
        resolve(":" + buf.trim());
      }
    });
    xvfb.on("exit", () => reject(new Error("Xvfb exited")));
  });
  const wm = spawn("openbox", [], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  await sleep(300);
  return {
    display,
    stop() {
      wm.kill();
      xvfb.kill();
    },
  };
}

/** A fresh home with its own configuration and data folders. */
export function freshHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), "velk-e2e-"));
  return {
    home,
    env: {
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_DATA_HOME: path.join(home, ".local/share"),
      XDG_CACHE_HOME: path.join(home, ".cache"),
    },
    remove: () => removeHome(home),
  };
}

/** Ids of the processes whose environment names `home` as HOME: the program and its web processes. */
function processesOfHome(home) {
  const mark = `\0HOME=${home}\0`;
  const pids = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (("\0" + readFileSync(`/proc/${name}/environ`, "latin1")).includes(mark)) pids.push(Number(name));
    } catch {
      // gone already, or not ours to read
    }
  }
  return pids;
}

/**
 * Removes a home once nothing runs in it any more: the program's GPU and web processes outlive
 * the session by a moment and still write their caches, which makes a removal in the meantime
 * fail with ENOTEMPTY. Stragglers get a few seconds, then are killed.
 */
async function removeHome(home) {
  // One look for them is enough: nothing new starts in a home once the session is over.
  let pids = processesOfHome(home);
  const end = Date.now() + 5000;
  while ((pids = pids.filter(running)).length > 0) {
    if (Date.now() > end) {
      for (const pid of pids) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // exited meanwhile
        }
      }
    }
    await sleep(20);
  }
  await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
}

function running(pid) {
  try {
    const state = readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /s, "")[0];
    return state !== "Z" && state !== "X";
  } catch {
    return false;
  }
}

/** Stops a child process and resolves once it has exited. */
function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => proc.once("exit", resolve));
  proc.kill();
  return exited;
}

async function request(method, url, body, timeoutMs = 30000) {
  const res = await fetch(url, {
    method,
    headers: body ? { "content-type": "application/json" } : undefined,
    body: body ? JSON.stringify(body) : undefined,
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = await res.json();
  if (json.value && json.value.error) throw new Error(`${json.value.error}: ${json.value.message}`);
  return json.value;
}

/** WebKitWebDriver with the given environment for the program it starts. */
export async function startDriver(display, env = {}) {
  const childEnv = { ...process.env, DISPLAY: display, ...env };
  for (const [k, v] of Object.entries(env)) if (v === undefined) delete childEnv[k];
  // Suites run side by side: a port found free may be taken before the driver binds it, and then
  // the status we read would be another driver's. A driver that cannot bind exits: try another.
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    const proc = spawn("WebKitWebDriver", [`--port=${port}`], { env: childEnv, stdio: "ignore" });
    let exited = false;
    proc.on("exit", () => (exited = true));
    const url = `http://127.0.0.1:${port}`;
    let ready = false;
    for (let i = 0; i < 100 && !exited && !ready; i++) {
      try {
        ready = (await request("GET", `${url}/status`, undefined, 1000)).ready;
      } catch {
        await sleep(100);
      }
    }
    await sleep(50);
    if (ready && !exited) return { url, stop: () => stopProcess(proc) };
    proc.kill();
  }
  throw new Error("WebKitWebDriver did not start");
}

export class Session {
  constructor(driverUrl, id) {
    this.base = `${driverUrl}/session/${id}`;
  }

  static async create(driverUrl, args = ["--automation"], binary = BINARY) {
    const caps = {
      capabilities: {
        alwaysMatch: { browserName: "velk", "webkitgtk:browserOptions": { binary, args } },
      },
    };
    const v = await request("POST", `${driverUrl}/session`, caps, 60000);
    return new Session(driverUrl, v.sessionId);
  }

  navigate(url) {
    return request("POST", `${this.base}/url`, { url });
  }
  url() {
    return request("GET", `${this.base}/url`);
  }
  title() {
    return request("GET", `${this.base}/title`);
  }
  execute(script, args = []) {
    return request("POST", `${this.base}/execute/sync`, { script, args });
  }
  /** Runs an async function body; its last argument is the callback. */
  executeAsync(script, args = []) {
    return request("POST", `${this.base}/execute/async`, { script, args });
  }
  /** Calls a native command through the page's bridge: {ok} or {err}. */
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__VELK__.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (err) => done({ err }));`,
      [cmd, args],
    );
  }
  async find(css, timeoutMs = 15000) {
    return this.waitFor(async () => {
      try {
        const el = await request("POST", `${this.base}/element`, { using: "css selector", value: css });
        return Object.values(el)[0];
      } catch {
        return null;
      }
    }, css, timeoutMs);
  }
  async findButton(text, timeoutMs = 15000) {
    return this.waitFor(async () => {
      try {
        const el = await request("POST", `${this.base}/element`, {
          using: "xpath",
          value: `//button[normalize-space()='${text}']`,
        });
        return Object.values(el)[0];
      } catch {
        return null;
      }
    }, `button ${text}`, timeoutMs);
  }
  async type(css, text) {
    const id = await this.find(css);
    await request("POST", `${this.base}/element/${id}/clear`, {});
    return request("POST", `${this.base}/element/${id}/value`, { text });
  }
  async clickButton(text) {
    const id = await this.findButton(text);
    return request("POST", `${this.base}/element/${id}/click`, {});
  }
  /** Key presses through the driver, e.g. keys(["\uE00A", "2"]) for Alt+2 (held keys first). */
  keys(held, press) {
    const actions = [
      ...held.map((k) => ({ type: "keyDown", value: k })),
      ...press.flatMap((k) => [{ type: "keyDown", value: k }, { type: "keyUp", value: k }]),
      ...[...held].reverse().map((k) => ({ type: "keyUp", value: k })),
    ];
    return request("POST", `${this.base}/actions`, { actions: [{ type: "key", id: "keyboard", actions }] });
  }
  text(css) {
    return this.execute("return document.querySelector(arguments[0])?.textContent ?? null", [css]);
  }
  screenshot() {
    return request("GET", `${this.base}/screenshot`);
  }
  async waitFor(fn, what, timeoutMs = 15000) {
    const end = Date.now() + timeoutMs;
    let last;
    while (Date.now() < end) {
      last = await fn();
      if (last) return last;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
  }
  delete() {
    return request("DELETE", this.base).catch(() => {});
  }
}

/**
 * The program in a fresh home on a display of its own, with a fresh test server as its configured
 * server, so the connection gate lets the pages through at once.
 */
export async function startProgram(extraEnv = {}) {
  const server = await startServer();
  const display = await startDisplay();
  const home = freshHome();
  home.env.VELK_SERVER_URL = `ws://127.0.0.1:${server.port}/ws`;
  const driver = await startDriver(display.display, { ...home.env, ...extraEnv });
  const session = await Session.create(driver.url);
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
    const state = execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { env }).toString();
    if (state.includes("not found")) continue; // a helper window of the toolkit, not the frame's client
    const geo = execFileSync("xwininfo", ["-id", id], { env }).toString();
    const width = Number(/Width: (\d+)/.exec(geo)?.[1]);
    const height = Number(/Height: (\d+)/.exec(geo)?.[1]);
    return { id, state, width, height };
  }
  return null;
}
