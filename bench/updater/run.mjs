// The installer download over loopback beside `curl -o` of the same address, our SHA-256 beside
// sha256sum on the downloaded file, and the resident memory the download adds. Usage:
//   node bench/updater/run.mjs [megabytes=500] [runs=3]
// Builds build-bench/updater_bench (Release) first.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const build = process.env.BUILD_DIR ?? path.join(root, "build-bench");
const megabytes = Number(process.argv[2] ?? 500);
const runs = Number(process.argv[3] ?? 3);

execFileSync("cmake", ["-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"], { stdio: "ignore" });
execFileSync("ninja", ["-C", build, "-j3", "updater_bench"], { stdio: "ignore" });
const bench = path.join(build, "updater_bench");

const { startTestServer } = await import(path.join(root, "tests/server/server.mjs"));
const server = await startTestServer({ host: "127.0.0.1", port: 0 });
const size = megabytes * 1024 * 1024;
const file = await server.control("download", { name: "bench.bin", generate: size });
const url = `http://127.0.0.1:${server.port}/downloads/bench.bin`;
const dir = mkdtempSync(path.join(os.tmpdir(), "velk-updater-bench-"));

// Each tool runs as a child process while this process serves the file; wall time of the child.
function timed(cmd, args) {
  const t = process.hrtime.bigint();
  return new Promise((resolve, reject) => {
    const c = spawn(cmd, args, { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    c.stdout.on("data", (d) => (out += d));
    c.on("exit", (code) =>
      code === 0
        ? resolve({ seconds: Number(process.hrtime.bigint() - t) / 1e9, out: out.trim().split("\n").at(-1) })
        : reject(new Error(`${cmd} exited ${code}`)),
    );
  });
}

const best = (xs) => Math.min(...xs);
const ours = [];
const curl = [];
const oursHash = [];
const shaSum = [];
let growth = 0;
let events = 0;
try {
  for (let i = 0; i < runs; i++) {
    rmSync(path.join(dir, "bench.bin"), { force: true });
    const c = await timed("curl", ["-s", "-o", path.join(dir, "curl.bin"), url]);
    curl.push(c.seconds);
    const o = JSON.parse((await timed(bench, ["download", url, file.sha256, String(size), dir])).out);
    ours.push(o.seconds);
    growth = Math.max(growth, o.rss_peak_kb - o.rss_before_kb);
    events = o.events;
    const h = JSON.parse((await timed(bench, ["sha256", path.join(dir, "bench.bin")])).out);
    if (h.sha256 !== file.sha256) throw new Error("digest differs");
    oursHash.push(h.seconds);
    shaSum.push((await timed("sha256sum", [path.join(dir, "bench.bin")])).seconds);
  }
} finally {
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}

const mbps = (s) => (megabytes / s).toFixed(0);
const row = (what, mine, peer, floor) =>
  console.log(
    `| ${what.padEnd(28)} | ${mine.padStart(12)} | ${peer.padStart(12)} | ${floor.padEnd(22)} |`,
  );
console.log(`Installer of ${megabytes} MiB over loopback from the test server, best of ${runs}:`);
row("measure", "ours", "peer", "floor");
row("-".repeat(28), "-".repeat(12), "-".repeat(12), "-".repeat(22));
row("download (MiB/s)", mbps(best(ours)), `curl ${mbps(best(curl))}`, `>= 0.9x curl: ${(best(curl) / best(ours)).toFixed(2)}x`);
row("SHA-256 of the file (MiB/s)", mbps(best(oursHash)), `sha256sum ${mbps(best(shaSum))}`, `>= 0.9x: ${(best(shaSum) / best(oursHash)).toFixed(2)}x`);
row("RSS growth while downloading", `${(growth / 1024).toFixed(1)} MiB`, "-", "< 16 MiB");
row("progress events", String(events), "-", "<= 4 per second + 1");
