// One parse worker per file, ended with the answer, so a workbook's memory goes with it; a parse
// that runs too long or a worker that dies is an error, never a hang. The dialog starts the
// first file's worker as it opens, so the reader's code is loaded before a file comes.
import type { BalanceMarks } from "./balance-check";
import { StatementLines } from "./lines";
import type { ParseReply } from "./parse.worker";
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
  let settle: ((e: Error) => void) | null = null;
  const end = () => {
    worker?.terminate();
    worker = null;
  };
  const promise = new Promise<ReadStatement>((resolve, reject) => {
    settle = (e) => reject(e);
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
    const timer = setTimeout(() => {
      end();
      reject(new Error(`Reading ${name} took longer than ${Math.round(timeLimitMs / 1000)} s; is it a statement export?`));
    }, timeLimitMs);
    worker.onmessage = (e: MessageEvent<ParseReply>) => {
      clearTimeout(timer);
      end();
      if (e.data.ok) resolve({ summary: e.data.summary, lines: new StatementLines({ text: e.data.text, ends: e.data.ends }), balance: e.data.balance });
      else if (e.data.skippedCount) reject(new StatementRefusal(e.data.message, e.data.skipped ?? [], e.data.skippedCount));
      else reject(new Error(e.data.message));
    };
    worker.onerror = (e: ErrorEvent) => {
      e.preventDefault();
      clearTimeout(timer);
      end();
      reject(new Error(e.message ? `Could not read ${name}: ${e.message}` : `Could not read ${name}: the reader stopped (out of memory?)`));
    };
    // The page keeps its own copy for the import.
    const copy = bytes.slice().buffer;
    worker.postMessage({ bytes: copy, name }, [copy]);
  });
  return {
    promise,
    cancel: () => {
      end();
      settle?.(new Error("cancelled"));
    },
  };
}
