// How the pages tell the user what became of a write that did not succeed: a write without an
// answer is "not answered yet", never a failure, and its toast turns into what settled it; a
// second press of a write still out is a short note; anything else is the failure it is.
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import {
  againNote,
  notAgainNote,
  formatError,
  isWriteBusy,
  isWriteUnknown,
  landedOver,
  NOT_ANSWERED_NOTE,
  onWriteSettled,
  settleWrite,
  type ReplacedChange,
  type WriteSettlement,
  type WriteUnknownError,
} from "@/lib/server-api";

import { detailLabel } from "@/lib/reconciliation/record-fields";

import { landingValues, tellLateLandings } from "./late-landing";
import { toastNotSeenYet, type UnseenWrite } from "./not-seen-yet";

export const DONE_AFTER_ALL = "Done after all";
export const DONE_NOTE = "The server has it: the page shows it now.";
/** Said where a change was held behind the write: what the page shows may not be what was stored. */
export const DONE_HELD_NOTE = "The server has it. The change you made after it is not in it.";
export const NOT_LISTED_YET = "Not in the list yet";

/** The one toast of a write whose outcome is open: each later word of it replaces the one before. */
export const writeToastId = (key: string): string => `write:${key}`;

/** The toast that offers to send an unknown write again. */
const againToastId = (key: string): string => `write-again:${key}`;

let following = false;
/**
 * Follows the page's writes for the toasts, once for the page: an offer to send a write again
 * goes once that write is settled, and a write let go of that lands after a later one is told.
 */
export function followWrites(): void {
  if (following || typeof window === "undefined") return;
  following = true;
  onWriteSettled(({ key }) => void toast.dismiss(againToastId(key)));
  tellLateLandings();
}

/** How a page words the ending of its unknown writes, where the plain words would say less. */
export interface EndingWords {
  /** What the write was, named when it is not in the list yet. */
  absent?: UnseenWrite;
  /** The page says "done" itself (its own success text, under writeToastId). */
  ownDone?: boolean;
  /** What the write changes, as the user tells it (the record and its fields), named when it is not in the list yet. */
  named?: string;
  /** The record the write changes, as the user tells it, named when it replaced another user's change. */
  record?: string;
}

/** Said where a write found stored replaced another user's change made while it was out. */
export const changedWhileOutTitle = (labels: string): string => `Another user changed ${labels} while your save was out`;

// Found stored after another user's change of what it set, made after the page showed the values
// it was sent over: that is what the user is told, never that a later change was their own.
function toastReplaced(id: string, params: unknown, replaced: readonly ReplacedChange[], words: EndingWords): void {
  const request = (params as { request?: Record<string, unknown> } | null)?.request ?? {};
  const pick = (values: (r: ReplacedChange) => unknown) => ({ request: Object.fromEntries(replaced.map((r) => [r.field, values(r)])) });
  const { now: theirs, later: mine } = landingValues({ params: pick((r) => r.theirs), later: { params: pick((r) => request[r.field]) } } as never);
  const by = replaced[0].by;
  const who = by !== null && replaced.every((r) => r.by === by) ? `${by}'s` : "their";
  toast.warning(changedWhileOutTitle(replaced.map((r) => detailLabel(r.field)).join(", ")), {
    id,
    description: `${words.record ?? "The record"}: your save reached the server after ${who} change and replaced their ${theirs} with your ${mine}. The list shows what the server holds.`,
    duration: Infinity,
  });
}

// The other users' changes a write found stored replaced, as its record's history tells; none
// where the page did not say what it was sent over, or the history cannot be read.
async function replacedBy({ command, sentOver }: WriteUnknownError): Promise<ReplacedChange[]> {
  if (!sentOver) return [];
  return landedOver(command, sentOver.params, sentOver.values).catch((e) => {
    AppLogger.warn(`[Write] ${command}: could not read whether it replaced another user's change:`, e);
    return [];
  });
}

/** The toast of an unknown write once it is settled: the same toast, now saying how it ended. */
async function toastSettled(err: WriteUnknownError, settlement: WriteSettlement, failure: string | undefined, words: EndingWords): Promise<void> {
  const { key, command } = err;
  const id = writeToastId(key);
  if (settlement.kind === "done") {
    // Nothing is said of it until its record's history tells whether it replaced another user's change.
    const replaced = await replacedBy(err);
    if (replaced.length > 0) toastReplaced(id, err.sentOver!.params, replaced, words);
    else if (!words.ownDone) toast.success(DONE_AFTER_ALL, { id, description: err.heldBehind ? DONE_HELD_NOTE : DONE_NOTE });
  } else if (settlement.kind === "refused") {
    if (failure === undefined) toast.error(formatError(settlement.error), { id });
    else toast.error(failure, { id, description: formatError(settlement.error) });
  } else if (settlement.kind === "absent") {
    if (words.absent) toastNotSeenYet(words.absent, { id });
    else {
      const note = notAgainNote(command) ?? againNote(command);
      toast.warning(NOT_LISTED_YET, { id, description: words.named ? `${words.named}. ${note}` : note });
    }
  }
}

/**
 * True when the error was a failure (shown as one); false for an unanswered or unsent write, whose
 * one toast later says how it ended, in `words` where the page gives them.
 */
export function toastWriteError(err: unknown, failure?: string, words: EndingWords = {}): boolean {
  if (isWriteUnknown(err)) {
    // One toast per write, however often it is pressed.
    toast.warning(err.message, { id: writeToastId(err.key), description: NOT_ANSWERED_NOTE });
    void err.settled.then((s) => toastSettled(err, s, failure, words));
    return false;
  }
  if (isWriteBusy(err)) {
    // Pressed again while the first is unanswered: the user may choose to send it again, told
    // what sending it again may do.
    const key = err.key;
    if (!err.unknown) toast.info(err.message, { id: writeToastId(key) });
    // A toast of its own, gone once the write is settled: the offer never stays beside "Done after all".
    else {
      const never = notAgainNote(err.command);
      if (never !== null) toast.info(err.message, { id: againToastId(key), description: never });
      else toast.info(err.message, { id: againToastId(key), description: againNote(err.command), action: { label: "Allow sending again", onClick: () => settleWrite(key, { kind: "released" }) } });
    }
    return false;
  }
  const text = formatError(err);
  if (failure === undefined) toast.error(text);
  else toast.error(failure, { description: text });
  return true;
}

/**
 * Logs a write that did not succeed as what it is: one without an answer, or not sent while the
 * same is out, has an unknown outcome (a warning); anything else failed.
 */
export function logWriteError(prefix: string, err: unknown): void {
  if (!isWriteUnknown(err) && !isWriteBusy(err)) return void AppLogger.error(prefix, err);
  const doing = prefix.replace(/^(\[[^\]]*\]\s*)?(Failed to|Error)\s+/i, "$1").replace(/[:\s]+$/, "");
  const what = doing.charAt(0).toUpperCase() + doing.slice(1);
  if (isWriteUnknown(err)) AppLogger.warn(`${what}: no answer yet, outcome unknown (${err.dropped ? "connection dropped" : "wait ran out"})`);
  else AppLogger.warn(`${what}: not sent, the same write is still ${err.unknown ? "unanswered" : "in flight"}`);
}

/** An undo or redo that did not succeed: unanswered or not sent, else refused with its message. */
export function toastUndoFailure(outcome: { message?: string; open?: Error }, fallback: string, which?: "undo" | "redo"): void {
  // Lost, it is "not undone yet", never "sending it again may do it twice": sent again it would act on the change before it.
  const command = (outcome.open as { command?: unknown } | undefined)?.command;
  const kind = which ?? (typeof command === "string" && command.startsWith("redo") ? "redo" : "undo");
  if (outcome.open) toastWriteError(outcome.open, undefined, { absent: kind });
  else toast.error(outcome.message || fallback);
}
