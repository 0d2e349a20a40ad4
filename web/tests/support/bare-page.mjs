// What the bare pages of the tests and benchmarks share: their code built in memory with vite
// from the web root, the exported site's style sheets, the smallest bridge double, and serving
// a page with its scripts from the test server. Plain JavaScript, for the benchmarks in Node.
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export const WEB_ROOT = fileURLToPath(new URL("../..", import.meta.url));
export const WEB_OUT = join(WEB_ROOT, "out");

/**
 * The output of a vite build in memory from the web root, "@" resolving there; `options` add to
 * those (their `build` is merged, so a caller names only its entry and what differs).
 * @param {Record<string, any>} options
 * @returns {Promise<Array<{ fileName: string; code?: string; source?: string | Uint8Array }>>}
 */
export async function buildInMemory(options) {
  const { build } = await import("vite");
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: WEB_ROOT,
    resolve: { alias: { "@": WEB_ROOT } },
    ...options,
    build: { write: false, minify: false, ...options.build },
  });
  const result = /** @type {{ output: Array<{ fileName: string; code?: string; source?: string | Uint8Array }> }} */ (Array.isArray(out) ? out[0] : out);
  return result.output;
}

/**
 * The one script of a library build (an iife, say).
 * @param {Record<string, any>} options
 * @returns {Promise<string>}
 */
export async function buildScript(options) {
  return /** @type {string} */ ((await buildInMemory(options))[0].code);
}

/**
 * The settings of a production React bundle; `appVersion`, when given, is the version the
 * client reports.
 * @param {string} [appVersion]
 */
export function productionReact(appVersion) {
  return {
    mode: "production",
    oxc: { jsx: { runtime: "automatic", development: false } },
    define: {
      "process.env.NODE_ENV": JSON.stringify("production"),
      ...(appVersion === undefined ? {} : { "process.env.VELK_APP_VERSION": JSON.stringify(appVersion) }),
    },
  };
}

/**
 * The style sheets below `dir` (by default the exported site's), as paths.
 * @param {string} [dir]
 * @returns {string[]}
 */
export function cssFiles(dir = join(WEB_OUT, "_next/static")) {
  try {
    return readdirSync(dir).flatMap((name) => {
      const path = join(dir, name);
      return statSync(path).isDirectory() ? cssFiles(path) : name.endsWith(".css") ? [path] : [];
    });
  } catch {
    return [];
  }
}

/** The bridge of a bare page: answers get_updater_info, keeps the log lines, hears nothing. */
export const BARE_BRIDGE = `
window.__logs = [];
window.__VELK__ = {
  invoke(cmd, args) {
    if (cmd === 'log_message') { window.__logs.push(args); return Promise.resolve(null); }
    if (cmd === 'get_updater_info') return Promise.resolve({ version: '3.2.8', platform: 'linux', silentUpdate: false });
    return Promise.reject('Command ' + cmd + ' not found');
  },
  listen() { return Promise.resolve(() => {}); },
};`;

const TYPES = { js: "text/javascript", mjs: "text/javascript", css: "text/css" };

/**
 * Serves a bare page under `prefix` ("/harness/") of the test server: a file of `files` by its
 * name, with its type from its ending, and `html` for any other path.
 * @param {{ registerHttp: (method: string, path: string, handler: any) => void }} server
 * @param {string} prefix
 * @param {string} html
 * @param {Map<string, string | Buffer>} files
 */
export function serveBarePage(server, prefix, html, files) {
  server.registerHttp("GET", prefix, async (/** @type {unknown} */ _req, /** @type {any} */ res, /** @type {unknown} */ _body, /** @type {URL} */ url) => {
    const name = url.pathname.slice(prefix.length);
    const file = files.get(name);
    const ending = /** @type {keyof typeof TYPES} */ (name.split(".").pop());
    const [body, type] = file === undefined ? [html, "text/html"] : [file, TYPES[ending] ?? "application/octet-stream"];
    res.writeHead(200, { "Content-Type": type, "Content-Length": Buffer.byteLength(body) });
    res.end(body);
  });
}

/**
 * Opens the bare page at `url` in `page`, waits for the client it puts on `window[name]` and
 * signs that client in to the test server at `wsUrl`.
 * @param {import("playwright-core").Page} page
 * @param {string} url
 * @param {string} name
 * @param {string} wsUrl
 * @param {string} [pin]
 */
export async function openSignedIn(page, url, name, wsUrl, pin = "1234") {
  await page.goto(url);
  await page.waitForFunction((n) => /** @type {any} */ (window)[n] !== undefined, name);
  await page.evaluate(
    async ([n, u, p]) => {
      const client = /** @type {any} */ (window)[n];
      await client.wsClient.connect(u);
      await client.api.login(p);
    },
    [name, wsUrl, pin],
  );
}
