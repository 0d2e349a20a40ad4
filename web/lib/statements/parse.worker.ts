// The statement parser off the page's thread: a workbook from outside never shares objects
// with the page, and a long parse never freezes it.
import { parseBankStatement } from "./parse";
import type { ParsedStatement } from "./statement";

export interface ParseRequest {
  bytes: ArrayBuffer;
  name: string;
}

// rowsText: the lines written as JSON here, so the page sends them without writing them itself.
export type ParseReply = { ok: true; statement: ParsedStatement; rowsText: string } | { ok: false; message: string };

self.onmessage = async (e: MessageEvent<ParseRequest>) => {
  let reply: ParseReply;
  try {
    const statement = await parseBankStatement(new Uint8Array(e.data.bytes), e.data.name);
    reply = { ok: true, statement, rowsText: JSON.stringify(statement.rows) };
  } catch (err) {
    reply = { ok: false, message: err instanceof Error ? err.message : String(err) };
  }
  (self as unknown as Worker).postMessage(reply);
};
