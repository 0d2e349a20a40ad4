// Start-up benchmark: time from start to the first page's first bridge call, peak memory and
// executable size of the program, beside a bare GTK/WebKitGTK window loading the same export
// from memory (the floor) and Debian's chromium in app mode loading the same export; then the
// split of the program's and the floor's time into the steps on the way.
//   node bench/startup/run.mjs [runs]     (after scripts/build.sh)
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, readdirSync, statSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { ROOT, startDisplay, freshHome, freePort } from "../../tests/e2e/harness.mjs";

const RUNS = Number(process.argv[2] ?? 7);
const OUT = path.join(ROOT, "web/out");
const BUILD = path.join(ROOT, "build");
execFileSync("ninja", ["-C", BUILD, "velk-web", "bench_startup_floor", "bench_startup_app"], { stdio: "ignore" });

const kb = (pid, field) => {
  try {
    const m = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
};
function descendants(pid) {
  const kids = new Map();
  for (const p of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(p));
    } catch {}
  }
  const all = [];
  const walk = (p) => (kids.get(p) ?? []).forEach((c) => (all.push(c), walk(c)));
  walk(pid);
  return all;
}

/** Starts a program and resolves when `ready()` says so, with time and memory figures. */
function measure(cmd, args, env, ready) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(cmd, args, { env, stdio: ["ignore", "pipe", "ignore"], detached: true });
    const timer = setTimeout(() => finish(new Error(`${cmd} gave no first call`)), 30000);
    let done = false;
    const finish = async (err) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      await new Promise((r) => setTimeout(r, 300)); // let the page settle before reading peaks
      const main = kb(child.pid, "VmHWM");
      const tree = main + descendants(child.pid).reduce((s, p) => s + kb(p, "VmHWM"), 0);
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {}
      err ? reject(err) : resolve({ ms, main, tree, marks });
    };
    // Steps on the way: "MARK <step> <ns>" on the monotonic clock that hrtime reads too, and the
    // program's log line that says how long the GL renderer probe held the main thread.
    const marks = {};
    let pending = "";
    child.stdout.on("data", (d) => {
      const lines = (pending + d).split("\n");
      pending = lines.pop();
      for (const line of lines) {
        const m = /^MARK (\S+) (\d+)$/.exec(line);
        if (m) marks[m[1]] = Number(BigInt(m[2]) - t0) / 1e6;
        const probe = /Web view raster: .*\((\d+) ms to decide\)/.exec(line);
        if (probe) marks.probe = Number(probe[1]);
        if (line.startsWith("FIRST_CALL")) finish();
      }
    });
    ready?.(() => finish());
  });
}

async function chromiumServer() {
  const stub = `<script>window.__VELK__={invoke(){if(!window.__s){window.__s=1;fetch('/__first_call')}return new Promise(()=>{})},listen(){return this.invoke()}};</script>`;
  let onFirst = () => {};
  const srv = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (p === "/__first_call") {
      res.end();
      return onFirst();
    }
    if (p.endsWith("/")) p = p.slice(0, -1);
    for (const c of [p, p + ".html", p + "/index.html", "/index.html"]) {
      const f = path.join(OUT, c);
      if (c && existsSync(f) && statSync(f).isFile()) {
        let body = readFileSync(f);
        const type = f.endsWith(".js") ? "text/javascript" : f.endsWith(".css") ? "text/css" : f.endsWith(".html") ? "text/html" : "application/octet-stream";
        if (type === "text/html") body = Buffer.from(String(body).replace("<head>", "<head>" + stub));
        res.writeHead(200, { "content-type": type });
        return res.end(body);
      }
    }
    res.writeHead(404).end();
  });
  const port = await freePort();
  await new Promise((r) => srv.listen(port, "127.0.0.1", r));
  return { port, srv, setOnFirst: (fn) => (onFirst = fn) };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const display = await startDisplay();
const rows = {};
try {
  const server = await chromiumServer();
  const subjects = {
    "velk-web": (env) => measure(path.join(BUILD, "bench_startup_app"), [], env),
    "bare WebKitGTK window (floor)": (env) => measure(path.join(BUILD, "bench_startup_floor"), [OUT], env),
    "chromium --app": (env) => {
      const dir = mkdtempSync(path.join(os.tmpdir(), "velk-chromium-"));
      const args = [`--app=http://127.0.0.1:${server.port}/`, `--user-data-dir=${dir}`, "--no-first-run",
        "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--no-default-browser-check", "--start-maximized"];
      return measure("/usr/bin/chromium", args, env, (fire) => server.setOnFirst(fire)).finally(() =>
        rmSync(dir, { recursive: true, force: true }));
    },
  };
  // Round by round, each program once per round: a machine whose load changes during the run
  // then weighs on all of them alike, and their ratios stay fair.
  const samples = Object.fromEntries(Object.keys(subjects).map((name) => [name, []]));
  for (let i = 0; i < RUNS + 1; i++) {
    for (const [name, run] of Object.entries(subjects)) {
      const home = freshHome();
      try {
        const s = await run({ ...process.env, ...home.env, DISPLAY: display.display, NO_COLOR: "1" });
        if (i > 0) samples[name].push(s); // the first round warms the disk cache
      } finally {
        await home.remove();
      }
    }
  }
  for (const [name, list] of Object.entries(samples))
    rows[name] = {
      samples: list,
      ms: median(list.map((s) => s.ms)),
      main: median(list.map((s) => s.main)),
      tree: median(list.map((s) => s.tree)),
    };
  server.srv.close();
} finally {
  display.stop();
}

const size = (f) => statSync(f).size;
rows["velk-web"].size = size(path.join(BUILD, "velk-web"));
rows["bare WebKitGTK window (floor)"].size = size(path.join(BUILD, "bench_startup_floor"));
rows["chromium --app"].size = size("/usr/lib/chromium/chromium");
const exportBytes = (function walk(d) {
  return readdirSync(d, { withFileTypes: true }).reduce(
    (s, e) => s + (e.isDirectory() ? walk(path.join(d, e.name)) : statSync(path.join(d, e.name)).size), 0);
})(OUT);

const mb = (b) => (b / 1048576).toFixed(1);
console.log(`\nStart-up benchmark (median of ${RUNS} runs after one warm-up; web export ${mb(exportBytes)} MB)`);
console.log("| program | start to first bridge call (ms) | peak memory, main process (MB) | peak memory, all processes (MB) | executable (MB) |");
console.log("|---|---:|---:|---:|---:|");
for (const [name, r] of Object.entries(rows))
  console.log(`| ${name} | ${r.ms.toFixed(0)} | ${(r.main / 1024).toFixed(1)} | ${(r.tree / 1024).toFixed(1)} | ${mb(r.size)} |`);

// Where the time goes: the median length of each step, for the two programs that mark them.
const steps = [
  ["start", "process loaded (exec, libraries, static data)"],
  ["toolkit", "to the toolkit up (the program's own start-up, GTK)"],
  ["view", "to the web view made and its page asked for"],
  ["request", "to the page's first file asked for (the web process up)"],
  ["first", "to the first bridge call (the page's files and scripts)"],
];
const split = (r) => {
  const at = (s) => ({ ...s.marks, first: s.ms });
  return steps.map(([step], i) =>
    median(r.samples.map((s) => at(s)[step] - (i === 0 ? 0 : at(s)[steps[i - 1][0]]))));
};
const mine = split(rows["velk-web"]), bare = split(rows["bare WebKitGTK window (floor)"]);
console.log(`\nWhere the time goes (median ms of each step)`);
console.log("| step | velk-web | floor | difference |");
console.log("|---|---:|---:|---:|");
steps.forEach(([, label], i) =>
  console.log(`| ${label} | ${mine[i].toFixed(0)} | ${bare[i].toFixed(0)} | ${(mine[i] - bare[i]).toFixed(0)} |`));
const probes = rows["velk-web"].samples.map((s) => s.marks.probe).filter((p) => p !== undefined);
console.log(probes.length
  ? `GL renderer probe on the main thread, beside the web process's start: median ${median(probes)} ms (${probes.length} of ${RUNS} runs)`
  : "GL renderer probe: none ran (a kept answer or VELK_RASTER decided)");
const ours = rows["velk-web"], floor = rows["bare WebKitGTK window (floor)"], chrome = rows["chromium --app"];
const perRound = median(ours.samples.map((s, i) => s.ms / floor.samples[i].ms));
console.log(`\nstart: ${(ours.ms / floor.ms).toFixed(2)}x the floor (target <= 1.05x; ${perRound.toFixed(2)}x as the median of each round's ratio), ${(ours.ms / chrome.ms).toFixed(2)}x chromium`);
console.log(`memory (main): ${(ours.main / floor.main).toFixed(2)}x the floor, ${(ours.main / chrome.main).toFixed(2)}x chromium`);
console.log(`memory (all): ${(ours.tree / floor.tree).toFixed(2)}x the floor, ${(ours.tree / chrome.tree).toFixed(2)}x chromium`);
console.log(`executable: ${mb(ours.size)} MB with the whole web export inside (target < 15 MB)`);
