// Writes a file's bytes as the JSON list the import sends, off the page's thread.
import { writeByteList } from "./byte-list";

self.onmessage = (e: MessageEvent<ArrayBuffer>) => {
  (self as unknown as Worker).postMessage(writeByteList(new Uint8Array(e.data)));
};
