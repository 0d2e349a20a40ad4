// The file's bytes as the import's JSON list, written in a worker of its own that ends with the
// answer: tens of MiB of text never built on the page's thread.
import { JsonText } from "@/lib/ws-client";

import { writeByteList } from "./byte-list";

export function byteListText(bytes: Uint8Array): Promise<JsonText<number[]>> {
  // Small files (and pages without workers) are written here at once.
  if (bytes.length < 64 * 1024 || typeof Worker === "undefined") return Promise.resolve(new JsonText(writeByteList(bytes)));
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL("./byte-list.worker.ts", import.meta.url), { type: "module", name: "statement-bytes" });
    worker.onmessage = (e: MessageEvent<string>) => {
      worker.terminate();
      resolve(new JsonText(e.data));
    };
    worker.onerror = (e: ErrorEvent) => {
      e.preventDefault();
      worker.terminate();
      reject(new Error(`Could not prepare the file for sending: ${e.message || "the writer stopped (out of memory?)"}`));
    };
    const copy = bytes.slice().buffer;
    worker.postMessage(copy, [copy]);
  });
}
