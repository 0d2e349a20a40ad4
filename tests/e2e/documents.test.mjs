// The real window: the PDF library's worker comes from our own store as a JavaScript module
// and starts in WebKit, so PDFs can be drawn. (The attach dialog's drop onto a tile needs a
// record page to host it.)
import { test } from "node:test";
import assert from "node:assert/strict";
import { ORIGIN, useProgram } from "./harness.mjs";

let session;
const skip = useProgram((app) => ({ session } = app));

test("the PDF worker is served as text/javascript and starts as a module worker", { skip }, async () => {
  await session.navigate(`${ORIGIN}/login`);
  await session.waitFor(async () => new URL(await session.url()).pathname === "/login", "/login");
  const seen = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       const res = await fetch("/pdf.worker.min.mjs");
       const type = res.headers.get("content-type");
       const worker = new Worker("/pdf.worker.min.mjs", { type: "module" });
       const started = await new Promise((resolve) => {
         worker.onerror = (e) => resolve("error: " + (e.message || "failed"));
         // pdf.js's worker answers its handshake once its module ran.
         worker.onmessage = (e) => resolve(e.data && e.data.targetName !== undefined ? "ready" : "message");
         worker.postMessage({ sourceName: "main", targetName: "worker", action: "test", data: new Uint8Array(1) });
         setTimeout(() => resolve("silent"), 5000);
       });
       worker.terminate();
       return { status: res.status, type, started };
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  assert.deepEqual(seen, { status: 200, type: "text/javascript", started: "ready" });
});
