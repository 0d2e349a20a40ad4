// A worker thread that parses what it is sent with the bundled parser and answers how it ended.
// With `noBuffer` it runs as the page's Web Worker does, without Node's Buffer, which the reader
// would otherwise use. With `full` a message is answered with the whole statement, or the
// refusal's message and listed rows.
import { parentPort, workerData } from "node:worker_threads";

if (workerData.noBuffer) delete globalThis.Buffer;
const { parseBankStatement } = await import(workerData.parser);

parentPort.on("message", async ({ id, bytes, name, full }) => {
  const started = performance.now();
  try {
    const s = await parseBankStatement(new Uint8Array(bytes), name);
    parentPort.postMessage(full ? { id, ok: true, statement: s } : { id, ok: true, lines: s.rows.length, ms: performance.now() - started });
  } catch (err) {
    const refused = full && err && typeof err === "object" && "skipped" in err ? { skipped: err.skipped, skippedCount: err.skippedCount } : {};
    parentPort.postMessage({ id, ok: false, isError: err instanceof Error, message: err instanceof Error ? err.message : String(err), ms: performance.now() - started, ...refused });
  }
});
parentPort.postMessage({ ready: true, hasBuffer: typeof globalThis.Buffer !== "undefined", zone: Intl.DateTimeFormat().resolvedOptions().timeZone });
