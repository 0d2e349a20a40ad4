#!/usr/bin/env node
// ServerApi commands from a page in Chromium against the test server, beside a plain WebSocket
// client in the same page doing the same requests (the floor): 10,000 sequential and 10,000
// concurrent, commands per second and 50th/99th percentile round trip.
// Run: node bench/page-commands/run.mjs [count]   (needs web/ and tests/ installed)
import { startServer } from '../../tests/e2e/harness.mjs';
import { bundleClient, launchChromium } from '../../web/tests/support/chromium.mjs';
import { openSignedIn, serveBarePage } from '../../web/tests/support/bare-page.mjs';

const COUNT = Number(process.argv[2] ?? 10000);
const code = await bundleClient();

const server = await startServer({ seed: true });
// The bridge stand-in answers at once, as a cheap native side would; every log line still costs a call.
const html = `<!doctype html><meta charset="utf-8"><script>
window.__VELK__ = { invoke(cmd) { return Promise.resolve(cmd === 'get_updater_info' ? { version: '3.2.8', platform: 'linux', silentUpdate: false } : null); }, listen() { return Promise.resolve(() => {}); } };
</script><script src="/page/client.js"></script>`;
serveBarePage(server, '/page/', html, new Map([['client.js', code]]));
// Keep the server's request log from growing through the run.
const keep = server.receivedLog;
server.receivedLog = { push() {}, filter: () => [] };

const browser = await launchChromium();
const page = await browser.newPage();
await openSignedIn(page, `${server.url}/page/index.html`, 'velk', server.wsUrl);

const results = await page.evaluate(async ({ count, wsUrl }) => {
  const pct = (xs, p) => {
    const s = [...xs].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
  };
  const summary = (times, elapsed) => ({ perSecond: (times.length / elapsed) * 1000, p50: pct(times, 50), p99: pct(times, 99) });

  async function sequential(call) {
    const times = [];
    const t0 = performance.now();
    for (let i = 0; i < count; i++) {
      const s = performance.now();
      await call();
      times.push(performance.now() - s);
    }
    return summary(times, performance.now() - t0);
  }
  async function concurrent(call) {
    const times = new Array(count);
    const t0 = performance.now();
    await Promise.all(Array.from({ length: count }, async (_, i) => {
      const s = performance.now();
      await call();
      times[i] = performance.now() - s;
    }));
    return summary(times, performance.now() - t0);
  }

  // The floor: a plain socket, the same frames, replies matched by id.
  const ws = new WebSocket(wsUrl);
  await new Promise((r) => (ws.onopen = r));
  const pending = new Map();
  ws.onmessage = (e) => {
    const m = JSON.parse(e.data);
    const p = pending.get(m.id);
    if (p) { pending.delete(m.id); p(m); }
  };
  const raw = (command, params) => new Promise((resolve) => {
    const id = crypto.randomUUID();
    pending.set(id, resolve);
    ws.send(JSON.stringify({ id, command, params }));
  });
  await raw('auth', { app_version: '3.2.8', platform: 'linux' });
  await raw('login', { pin: '1234' });

  const api = window.velk.api;
  const plain = () => raw('get_current_user', { client_id: api.CLIENT_ID });
  const layer = () => api.getCurrentUser();
  // Warm both paths first.
  for (let i = 0; i < 500; i++) { await plain(); await layer(); }
  return {
    plainSequential: await sequential(plain),
    apiSequential: await sequential(layer),
    plainConcurrent: await concurrent(plain),
    apiConcurrent: await concurrent(layer),
  };
}, { count: COUNT, wsUrl: server.wsUrl });

await browser.close();
server.receivedLog = keep;
await server.close();

const f = (n) => n.toFixed(0).padStart(8);
const ms = (n) => n.toFixed(3).padStart(8);
console.log(`page-commands: ${COUNT} get_current_user commands per run, Chromium, loopback test server`);
console.log('run                     cmd/s    p50 ms    p99 ms');
for (const [name, r] of Object.entries(results)) console.log(`${name.padEnd(18)} ${f(r.perSecond)}  ${ms(r.p50)}  ${ms(r.p99)}`);
const seq = results.apiSequential.perSecond / results.plainSequential.perSecond;
const con = results.apiConcurrent.perSecond / results.plainConcurrent.perSecond;
console.log(`ratio ServerApi/floor: sequential ${(seq * 100).toFixed(1)}%, concurrent ${(con * 100).toFixed(1)}% (target >= 70%)`);
