// The floor: the same parser and library in plain Node on the same file. Prints JSON.
import { readFileSync, writeFileSync } from "node:fs";

const [parserPath, file] = process.argv.slice(2);
const { parseBankStatement } = await import(parserPath);
const bytes = new Uint8Array(readFileSync(file));
globalThis.gc?.();
// The peak is read from /proc after resetting it: the peak getrusage gives is the one this
// process took over from the (much larger) benchmark process that started it.
const peakKiB = () => Number(/VmHWM:\s+(\d+)/.exec(readFileSync("/proc/self/status", "utf8"))?.[1] ?? 0);
writeFileSync("/proc/self/clear_refs", "5");
const before = process.memoryUsage().rss;
const t0 = performance.now();
const s = await parseBankStatement(bytes, file);
const ms = performance.now() - t0;
console.log(JSON.stringify({ lines: s.rows.length, ms, peakBytes: peakKiB() * 1024 - before }));
