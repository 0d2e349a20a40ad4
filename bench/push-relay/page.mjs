// Pushes through the real program to a page: the test server sends 20,000 DATA_CHANGED pushes;
// the page counts what reaches it as native events through the native connection, beside a plain
// WebSocket client of the same server (the floor).
//   node bench/push-relay/page.mjs [count]     (after scripts/build.sh)
import { spawn } from "node:child_process";
import path from "node:path";
import { ROOT, Session, freshHome, startDisplay, startDriver, startServer } from "../../tests/e2e/harness.mjs";

const COUNT = Number(process.argv[2] ?? 20000);
const server = await startServer();
const p99 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.99)] ?? NaN;
// Monotonic microseconds of this process (the server's clock) to epoch microseconds.
const epochOffsetUs = Date.now() * 1000 - Number(process.hrtime.bigint() / 1000n);

async function floor() {
  // A separate process, as the program is; CLOCK_MONOTONIC is shared, so delays compare.
  const child = spawn(process.execPath, ["--input-type=module", "-e", `
    import WebSocket from ${JSON.stringify(path.join(ROOT, "tests/node_modules/ws/index.js"))};
    const ws = new WebSocket("ws://127.0.0.1:${server.port}/ws");
    let n = 0, first = 0, last = 0; const delays = [];
    ws.on("open", () => ws.send(JSON.stringify({ id: "a", command: "auth", params: {} })));
    ws.on("message", (raw) => {
      const m = JSON.parse(raw);
      if (m.id === "a") return console.log("READY");
      if (m.event !== "DATA_CHANGED") return;
      const now = Number(process.hrtime.bigint() / 1000n);
      if (!n) first = m.data.sent_us;
      n++; last = now; delays.push(now - m.data.sent_us);
      if (n === ${COUNT}) { delays.sort((a, b) => a - b);
        console.log(JSON.stringify({ n, us: last - first, p99: delays[Math.floor(delays.length * 0.99)] })); process.exit(0); }
    });`], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  const ready = new Promise((r) => child.stdout.on("data", (d) => { out += d; if (out.includes("READY")) r(); }));
  await ready;
  const conns = await server.control("connections");
  const id = conns[conns.length - 1].id;
  await server.control("push-burst", { count: COUNT, to: id });
  await new Promise((r) => child.on("exit", r));
  const res = JSON.parse(out.trim().split("\n").pop());
  return { rate: res.n / (res.us / 1e6), p99ms: res.p99 / 1000, n: res.n };
}

async function throughProgram() {
  const display = await startDisplay();
  const home = freshHome();
  const driver = await startDriver(display.display, { ...home.env, ...(process.env.BENCH_LOG ? { VELK_LOG: process.env.BENCH_LOG } : {}), ...(process.env.VELK_LOG_DIR ? { VELK_LOG_DIR: process.env.VELK_LOG_DIR } : {}), VELK_SERVER_URL: `ws://127.0.0.1:${server.port}/ws` });
  const s = await Session.create(driver.url);
  try {
    const native = await s.waitFor(async () => {
      const conns = await server.control("connections");
      return conns.find((c) => c.authed && !c.appVersion);
    }, "the native connection", 30000);
    // Let the first page settle (gate, guard, login page) so nothing unloads the listener.
    await s.waitFor(async () => new URL(await s.url()).pathname === "/login", "the login page", 60000);
    await new Promise((r) => setTimeout(r, 1000));
    await fetch(`${s.base}/timeouts`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ script: 300000 }) });
    await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__bench = { n: 0, arrivals: [], seqs: new Set() };
       window.__VELK__.listen("DATA_CHANGED", (e) => {
         const b = window.__bench; b.n++; b.seqs.add(e.payload.seq);
         b.arrivals.push([(performance.timeOrigin + performance.now()) * 1000, e.payload.sent_us]);
       }).then(() => done(true));`,
    );
    const sending = server.control("push-burst", { count: COUNT, to: native.id });
    const res = await s.executeAsync(
      `const done = arguments[arguments.length - 1]; const want = arguments[0];
       const t0 = Date.now();
       (function wait() {
         const b = window.__bench;
         if (b.n >= want || Date.now() - t0 > 240000) return done({ n: b.n, distinct: b.seqs.size, arrivals: b.arrivals });
         setTimeout(wait, 50);
       })();`,
      [COUNT],
    );
    await sending;
    const delays = res.arrivals.map(([at, sent]) => (at - (sent + epochOffsetUs)) / 1000);
    const span = (res.arrivals.at(-1)[0] - (res.arrivals[0][1] + epochOffsetUs)) / 1e6;
    return { rate: res.n / span, p99ms: p99(delays), n: res.n, distinct: res.distinct };
  } finally {
    await s.delete();
    await driver.stop();
    display.stop();
    await home.remove();
  }
}

const f = await floor();
const p = await throughProgram();
await server.close();
console.log(`\nPush relay to a page (${COUNT} DATA_CHANGED pushes)`);
console.log("| receiver | pushes/s | p99 delay (ms) | received | lost |");
console.log("|---|---:|---:|---:|---:|");
console.log(`| plain WebSocket client (floor) | ${f.rate.toFixed(0)} | ${f.p99ms.toFixed(1)} | ${f.n} | ${COUNT - f.n} |`);
console.log(`| page through velk-web's native connection | ${p.rate.toFixed(0)} | ${p.p99ms.toFixed(1)} | ${p.n} | ${COUNT - p.distinct} |`);
console.log(`\nratio: ${(p.rate / f.rate).toFixed(2)} of the floor's rate (target >= 0.5), ${COUNT - p.distinct} lost (target 0)`);
