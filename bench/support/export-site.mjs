// What the page benchmarks share: the web export served as the native layer resolves its paths,
// a bridge double connected to a test server, and an in-page timer that ends when the DOM shows
// the result and is laid out.
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../web/out");

export function requireExport() {
  if (!existsSync(path.join(OUT, "index.html"))) {
    console.error("web/out is missing: run `npx next build` in web first");
    process.exit(2);
  }
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css", ".json": "application/json", ".svg": "image/svg+xml", ".woff2": "font/woff2", ".txt": "text/plain" };
/** Serves the export in `dir` (web/out unless another build, say an earlier one kept for comparison). */
export function serveOut(dir = OUT) {
  const server = createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/\/$/, "").replace(/^\//, "") || "index.html";
    const file = [p, `${p}.html`, `${p}/index.html`, "index.html"].map((f) => path.normalize(path.join(dir, f))).find((f) => f.startsWith(dir) && existsSync(f) && statSync(f).isFile());
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() })));
}

/** The value after `--name` on the command line, else `fallback`. */
export const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i === -1 ? fallback : process.argv[i + 1];
};

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page: the time from an action until a condition holds in the DOM, laid out.
export const TIMER = `window.__timeUntil = (action, cond) => new Promise((resolve, reject) => {
  const t0 = performance.now();
  performance.mark("bench-step-start");
  const done = () => { document.body.getBoundingClientRect(); performance.mark("bench-step-end"); resolve(performance.now() - t0); };
  const mo = new MutationObserver(() => { if (cond()) { mo.disconnect(); clearTimeout(timer); done(); } });
  const timer = setTimeout(() => { mo.disconnect(); reject(new Error("timed out")); }, 120000);
  mo.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  action();
  if (cond()) { mo.disconnect(); clearTimeout(timer); done(); }
});
window.__typeInto = (input, text) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
};`;

/** A browser context whose bridge double is connected to the test server at `wsUrl`. */
export async function connectedContext(browser, wsUrl, viewport = { width: 1600, height: 900 }) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript((url) => {
    const config = { server_url: url, db_path: null, attachments_path: null, logs_dir: null, silent_update: null };
    const answers = {
      get_app_config: () => config,
      get_server_connection_status: () => ({ connected: true, url, error: null }),
      get_updater_info: () => ({ version: "3.2.8", platform: "linux", silentUpdate: false }),
      log_message: () => null,
    };
    window.__VELK__ = {
      invoke: (cmd) => (answers[cmd] ? Promise.resolve(answers[cmd]()) : Promise.reject(`unknown command ${cmd}`)),
      listen: () => Promise.resolve(() => {}),
    };
  }, wsUrl);
  await context.addInitScript(TIMER);
  return context;
}
