// One parse worker per file, kept while its statement is shown (each choice of the file's sections
// is made there, from the statement as read) and ended with it, so a workbook's memory goes with
// it; a parse that runs too long or a worker that dies is an error, never a hang. The dialog
// starts the first file's worker as it opens, so the reader's code is loaded before a file comes.
import type { BalanceMarks } from "./balance-check";
import { StatementLines } from "./lines";
import type { SectionChoice } from "./choose";
import type { ParseReply, ParseRequest } from "./parse.worker";
import { StatementRefusal, type StatementSummary } from "./statement";

export const PARSE_TIME_LIMIT_MS = 60_000;
// The native side refuses larger files too.
export const MAX_STATEMENT_BYTES = 256 * 1024 * 1024;

// The statement, its lines held as the JSON text the server commands take.
export interface ReadStatement {
  summary: StatementSummary;
  lines: StatementLines;
  // The lines whose amount does not carry the running balance before them.
  balance: BalanceMarks;
}

export interface ParseJob {
  promise: Promise<ReadStatement>;
  // The statement again with the given sections taken in; answers come in the order asked.
  choose: (choice: SectionChoice) => Promise<ReadStatement>;
  // Ends the worker: whatever is still asked fails with "cancelled".
  cancel: () => void;
}

export function tooLargeMessage(name: string, size: number): string {
  return `File too large: ${name} (${Math.ceil(size / 1048576)} MiB; at most ${MAX_STATEMENT_BYTES / 1048576} MiB)`;
}

interface Spare {
  worker: Worker;
  failed: boolean;
}
let spare: Spare | null = null;

function startWorker(): Worker {
  return new Worker(new URL("./parse.worker.ts", import.meta.url), { type: "module", name: "statement-parser" });
}

/** Starts the worker the next file is parsed in (nothing when one waits already). */
export function prepareStatementParser(): void {
  if (spare !== null || typeof Worker === "undefined") return;
  try {
    const s: Spare = { worker: startWorker(), failed: false };
    // A worker that failed to load is not used; the file gets a new one.
    s.worker.onerror = (e) => {
      e.preventDefault();
      s.failed = true;
    };
    spare = s;
  } catch {
    spare = null;
  }
}

/** Ends the waiting worker, if any. */
export function releaseStatementParser(): void {
  spare?.worker.terminate();
  spare = null;
}

function takeWorker(): Worker {
  const s = spare;
  spare = null;
  if (s && !s.failed) return s.worker;
  s?.worker.terminate();
  return startWorker();
}

export function parseStatementFile(bytes: Uint8Array, name: string, timeLimitMs = PARSE_TIME_LIMIT_MS): ParseJob {
  let worker: Worker | null = null;
  // What was asked of the worker and not yet answered, in order: the parse first, then choices.
  const waiting: { resolve: (r: ReadStatement) => void; reject: (e: Error) => void }[] = [];
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The first answer, the parse's, has come.
  let parsed = false;
  const end = (err: Error) => {
    clearTimeout(timer);
    worker?.terminate();
    worker = null;
    for (const w of waiting.splice(0)) w.reject(err);
  };
  const ask = (request: ParseRequest, transfer: Transferable[]) =>
    new Promise<ReadStatement>((resolve, reject) => {
      if (!worker) return reject(new Error("cancelled"));
      waiting.push({ resolve, reject });
      worker.postMessage(request, transfer);
    });
  const promise = new Promise<ReadStatement>((resolve, reject) => {
    if (bytes.length > MAX_STATEMENT_BYTES) {
      reject(new Error(tooLargeMessage(name, bytes.length)));
      return;
    }
    try {
      worker = takeWorker();
    } catch (err) {
      reject(err instanceof Error ? err : new Error(String(err)));
      return;
    }
    timer = setTimeout(() => end(new Error(`Reading ${name} took longer than ${Math.round(timeLimitMs / 1000)} s; is it a statement export?`)), timeLimitMs);
    worker.onmessage = (e: MessageEvent<ParseReply>) => {
      clearTimeout(timer);
      const w = waiting.shift();
      const reply = e.data;
      if (!w) return;
      // A file that gives no statement leaves the worker nothing to keep.
      if (!reply.ok && !parsed) end(new Error("cancelled"));
      parsed = true;
      if (reply.ok) w.resolve({ summary: reply.summary, lines: new StatementLines({ text: reply.text, ends: reply.ends }), balance: reply.balance });
      else if (reply.skippedCount) w.reject(new StatementRefusal(reply.message, reply.skipped ?? [], reply.skippedCount));
      else w.reject(new Error(reply.message));
    };
    worker.onerror = (e: ErrorEvent) => {
      e.preventDefault();
      end(new Error(e.message ? `Could not read ${name}: ${e.message}` : `Could not read ${name}: the reader stopped (out of memory?)`));
    };
    // The page keeps its own copy for the import.
    const copy = bytes.slice().buffer;
    ask({ bytes: copy, name }, [copy]).then(resolve, reject);
  });
  return {
    promise,
    choose: (choice) => ask({ choice: [...choice] }, []),
    cancel: () => end(new Error("cancelled")),
  };
}
