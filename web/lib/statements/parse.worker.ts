// The statement parser off the page's thread: a workbook from outside never shares objects
// with the page, and a long parse never freezes it.
import { checkBalanceChain, markBuffers, packMarks, type BalanceMarks } from "./balance-check";
import { chooseSections, type SectionChoice } from "./choose";
import { writeLines } from "./lines";
import { parseBankStatement } from "./parse";
import { StatementRefusal, type ParsedStatement, type SkippedRow, type StatementSummary } from "./statement";

// A file to read; then, while the page shows its statement, the sections the user takes in.
export type ParseRequest = { bytes: ArrayBuffer; name: string } | { choice: SectionChoice };

// The lines come as one JSON text with their ends (see lines.ts), never as objects: the page
// would otherwise spend seconds taking in a graph of many thousand lines.
// The running-balance check is made here, once per file and per choice, beside the parse.
export type ParseReply =
  | { ok: true; summary: StatementSummary; text: string; ends: Uint32Array; balance: BalanceMarks }
  | { ok: false; message: string; skipped?: SkippedRow[]; skippedCount?: number };

// The statement as the file was read: every choice of sections is made from it.
let parsed: ParsedStatement | null = null;

self.onmessage = async (e: MessageEvent<ParseRequest>) => {
  let reply: ParseReply;
  try {
    let statement: ParsedStatement;
    if ("choice" in e.data) {
      if (parsed === null) throw new Error("No statement to choose sections of");
      statement = chooseSections(parsed, e.data.choice);
    } else {
      parsed = await parseBankStatement(new Uint8Array(e.data.bytes), e.data.name);
      statement = parsed;
    }
    const { rows, sections, ...rest } = statement;
    const summary: StatementSummary = { ...rest, sections: sections.map(({ lines, ...s }) => ({ ...s, lineCount: lines.length })) };
    const { text, ends } = writeLines(rows);
    reply = { ok: true, summary, text, ends, balance: packMarks(checkBalanceChain(rows, statement.listedAmounts)) };
  } catch (err) {
    reply = { ok: false, message: err instanceof Error ? err.message : String(err) };
    // The rows that were not imported go with the refusal, so the user sees why.
    if (err instanceof StatementRefusal) Object.assign(reply, { skipped: err.skipped, skippedCount: err.skippedCount });
  }
  (self as unknown as Worker).postMessage(reply, reply.ok ? [reply.ends.buffer, ...markBuffers(reply.balance)] : []);
};
