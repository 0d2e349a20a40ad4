// Serves a small page with the bundled client from the test server and opens it in Debian's
// chromium through playwright-core.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { type Browser, type Page, chromium } from 'playwright-core';
import { build } from 'vite';

import type { TestServer } from '../../../tests/server/server.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// A stand-in for the desktop bridge: answers get_updater_info and counts log lines.
const BRIDGE = `
window.__logs = [];
window.__VELK__ = {
  invoke(cmd, args) {
    if (cmd === 'log_message') { window.__logs.push(args); return Promise.resolve(null); }
    if (cmd === 'get_updater_info') return Promise.resolve({ version: '3.2.8', platform: 'linux', silentUpdate: false });
    return Promise.reject('Command ' + cmd + ' not found');
  },
  listen() { return Promise.resolve(() => {}); },
};`;

let bundle: Promise<string> | null = null;

export function bundleClient(): Promise<string> {
  bundle ??= (async () => {
    const out = await build({
      configFile: false,
      logLevel: 'silent',
      root: path.join(HERE, '../..'),
      resolve: { alias: { '@': path.join(HERE, '../..') } },
      build: {
        write: false,
        minify: false,
        lib: { entry: path.join(HERE, 'page-entry.ts'), formats: ['iife'], name: 'VelkPage', fileName: () => 'client.js' },
      },
    });
    const result = Array.isArray(out) ? out[0] : out;
    const chunk = (result as { output: { code?: string }[] }).output[0];
    return chunk.code!;
  })();
  return bundle;
}

// Adds "/page/" to the server: the page, the bridge stand-in and the bundle.
export async function servePage(server: TestServer): Promise<string> {
  const code = await bundleClient();
  const html = `<!doctype html><meta charset="utf-8"><title>velk test page</title><script>${BRIDGE}</script><script src="/page/client.js"></script>`;
  server.registerHttp('GET', '/page/', async (_req: unknown, res: any, _body: unknown, url: URL) => {
    const isJs = url.pathname.endsWith('.js');
    const body = isJs ? code : html;
    res.writeHead(200, { 'Content-Type': isJs ? 'text/javascript' : 'text/html', 'Content-Length': Buffer.byteLength(body) });
    res.end(body);
  });
  return `${server.url}/page/index.html`;
}

export async function launch(): Promise<Browser> {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
}

export async function openPage(browser: Browser, server: TestServer): Promise<Page> {
  const url = await servePage(server);
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => (window as unknown as { velk?: unknown }).velk !== undefined);
  return page;
}
