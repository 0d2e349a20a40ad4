// WebKitWebDriver and a W3C WebDriver session whose browser is build/velk-web started with
// --automation.
import { spawn } from "node:child_process";

import { BINARY, freePort, sleep, stopProcess } from "./processes.mjs";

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
  /** A file input given a file from disk, as when the user picks it. */
  async pickFile(css, filePath) {
    const id = await this.find(css);
    return request("POST", `${this.base}/element/${id}/value`, { text: filePath });
  }
  /** A real click (pointer events through the engine) on the element `css` finds. */
  async click(css) {
    return this.#clickElement(await this.find(css));
  }
  async clickButton(text) {
    return this.#clickElement(await this.findButton(text));
  }
  #clickElement(id) {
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
  /** A real click on the element `css` finds with key presses right behind it, in one sequence: no pause between them. */
  async clickThenKeys(css, press) {
    const element = await this.find(css);
    const pointer = [
      { type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": element }, x: 0, y: 0 },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
      ...press.flatMap(() => [{ type: "pause" }, { type: "pause" }]),
    ];
    const keys = [{ type: "pause" }, { type: "pause" }, { type: "pause" }, ...press.flatMap((k) => [{ type: "keyDown", value: k }, { type: "keyUp", value: k }])];
    return request("POST", `${this.base}/actions`, {
      actions: [
        { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer },
        { type: "key", id: "keyboard", actions: keys },
      ],
    });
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
