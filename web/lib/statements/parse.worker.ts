// The statement parser off the page's thread: a workbook from outside never shares objects
// with the page, and a long parse never freezes it.
import { parseBankStatement } from "./parse";

export interface ParseRequest {
  bytes: ArrayBuffer;
  name: string;
}

export type ParseReply = { ok: true; statement: import("./statement").ParsedStatement } | { ok: false; message: string };

self.onmessage = async (e: MessageEvent<ParseRequest>) => {
  let reply: ParseReply;
  try {
    reply = { ok: true, statement: await parseBankStatement(new Uint8Array(e.data.bytes), e.data.name) };
  } catch (err) {
    reply = { ok: false, message: err instanceof Error ? err.message : String(err) };
  }
  (self as unknown as Worker).postMessage(reply);
};
