// The floor: the same parser and library in plain Node on the same file. Prints JSON.
import { readFileSync } from "node:fs";

const [parserPath, file] = process.argv.slice(2);
const { parseBankStatement } = await import(parserPath);
const bytes = new Uint8Array(readFileSync(file));
globalThis.gc?.();
const before = process.memoryUsage().rss;
const t0 = performance.now();
const s = await parseBankStatement(bytes, file);
const ms = performance.now() - t0;
console.log(JSON.stringify({ lines: s.rows.length, ms, peakBytes: process.resourceUsage().maxRSS * 1024 - before }));
