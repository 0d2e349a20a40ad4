// A worker thread that parses what it is sent with the bundled parser and answers how it ended.
import { parentPort, workerData } from "node:worker_threads";

const { parseBankStatement } = await import(workerData.parser);

parentPort.on("message", async ({ id, bytes, name }) => {
  const started = performance.now();
  try {
    const s = await parseBankStatement(new Uint8Array(bytes), name);
    parentPort.postMessage({ id, ok: true, lines: s.rows.length, ms: performance.now() - started });
  } catch (err) {
    parentPort.postMessage({ id, ok: false, isError: err instanceof Error, message: err instanceof Error ? err.message : String(err), ms: performance.now() - started });
  }
});
parentPort.postMessage({ ready: true });
