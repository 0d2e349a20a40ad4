// A bare page of the test server with the document screens bundled in, the native bridge as a
// double (local files for drops, drag-and-drop events sent by the test) and the export's styles.
// Plain JavaScript, so that the documents benchmark can use it from Node as the tests do.
import { readFileSync } from "node:fs";
import { join, relative } from "node:path";

import { WEB_ROOT, buildInMemory, cssFiles, productionReact, serveBarePage } from "../../support/bare-page.mjs";

const WORKER = join(WEB_ROOT, "node_modules/pdfjs-dist/build/pdf.worker.min.mjs");

/** @type {Promise<Map<string, string>> | null} */
let bundle = null;

/**
 * The entry and its lazily loaded parts, as ES modules.
 * @returns {Promise<Map<string, string>>}
 */
function buildHarness() {
  bundle ??= (async () => {
    const output = await buildInMemory({
      ...productionReact("3.2.8"),
      // Workers (the page's socket) are files of their own, fetched from where the harness is.
      base: "/harness/",
      build: {
        rollupOptions: {
          input: join(WEB_ROOT, "tests/documents/e2e/harness-entry.tsx"),
          output: { entryFileNames: "harness.js", chunkFileNames: "[name]-[hash].js", format: "es" },
        },
      },
    });
    const files = new Map();
    for (const o of output) {
      const text = o.code ?? (typeof o.source === "string" ? o.source : undefined);
      if (text !== undefined) files.set(o.fileName, text);
    }
    return files;
  })();
  return bundle;
}

const BRIDGE = `
window.__logs = [];
window.__files = {};
window.__listeners = {};
window.__invokes = [];
window.__emit = (event, payload) => (window.__listeners[event] || []).forEach((h) => h({ event, payload }));
window.__VELK__ = {
  invoke(cmd, args) {
    window.__invokes.push([cmd, args]);
    if (cmd === 'log_message') { window.__logs.push(args); return Promise.resolve(null); }
    if (cmd === 'get_updater_info') return Promise.resolve({ version: '3.2.8', platform: 'linux', silentUpdate: false });
    if (cmd === 'read_file_bytes') {
      const f = window.__files[args.path];
      return f === undefined ? Promise.reject('Failed to read file: ' + args.path) : Promise.resolve(new Uint8Array(f));
    }
    return Promise.reject('Command ' + cmd + ' not found');
  },
  listen(event, handler) {
    (window.__listeners[event] ||= []).push(handler);
    return Promise.resolve(() => { window.__listeners[event] = window.__listeners[event].filter((h) => h !== handler); });
  },
};`;

/** @param {string} exportDir @returns {string[]} the export's style sheets, as paths of its site */
function exportCss(exportDir) {
  return cssFiles(join(exportDir, "_next/static")).map((f) => `/${relative(exportDir, f)}`);
}

/**
 * Serves the harness under "/harness/" and the PDF worker at "/pdf.worker.min.mjs".
 * @param {import("../../../../tests/server/server.mjs").TestServer} server
 */
export async function installHarness(server) {
  const files = await buildHarness();
  const worker = readFileSync(WORKER);
  const css = exportCss(/** @type {any} */ (server).exportDir);
  const html = `<!doctype html><meta charset="utf-8"><title>documents</title>${css.map((c) => `<link rel="stylesheet" href="${c}">`).join("")}<script>${BRIDGE}</script><body><div id="root"></div><script type="module" src="/harness/harness.js"></script></body>`;
  serveBarePage(server, "/harness/", html, files);
  server.registerHttp("GET", "/pdf.worker.min.mjs", async (/** @type {unknown} */ _req, /** @type {any} */ res) => {
    res.writeHead(200, { "Content-Type": "text/javascript", "Content-Length": worker.length });
    res.end(worker);
  });
}

/**
 * The harness signed in as the administrator over the page's own connection.
 * @param {import("playwright-core").Browser} browser
 * @param {import("../../../../tests/server/server.mjs").TestServer} server
 * @param {{ width?: number, height?: number, take?: (b: import("playwright-core").Browser, o: object) => Promise<{ context: import("playwright-core").BrowserContext, end: { close(): Promise<unknown> } }> }} [options]
 *   `take` gives the page's context and how to end it (the tests hand over reset ones); else a new one.
 */
export async function openHarness(browser, server, options = {}) {
  const take = options.take ?? (async (b, o) => {
    const context = await b.newContext(o);
    return { context, end: context };
  });
  const { context, end } = await take(browser, { viewport: { width: options.width ?? 1280, height: options.height ?? 900 } });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on("pageerror", (e) => console.error("[page error]", e.message));
  await page.goto(`${server.url}/harness/index.html`);
  await page.waitForFunction(() => /** @type {any} */ (window).velk !== undefined);
  await page.evaluate(async (host) => {
    const { wsClient, api } = /** @type {any} */ (window).velk;
    await wsClient.connect(host);
    await api.login("1234");
  }, `127.0.0.1:${server.port}`);
  return { context, page, end };
}
