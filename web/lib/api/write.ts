// Every command that writes goes this one way, whichever page sends it:
// - one write of the same thing at a time: a second send of a write that is in flight, or whose
//   outcome is unknown, sends nothing (WriteBusyError);
// - an answer that does not come after the write went out (the wait ran out, or the connection
//   dropped) leaves the outcome unknown, never failed (WriteUnknownError): the late answer is
//   still heard, and the write stays held until it, a push or a read settles it;
// - a refusal carried in a successful frame ({success: false, message}) is a refusal
//   (WriteRefusedError), like an error frame;
// - a write let go of unsettled (the user chose to send it again, or a read after a drop did not
//   show it, which proves nothing) is still heard: when it lands after a later write of the same
//   thing, the views read again and the user is told which value the server now holds.
import { EVENTS } from '../constants';
import { AppLogger } from '../logger';
import { CLIENT_ID, lateOutcome, wsClient, type LateOutcome } from '../ws-client';
import { COMMAND_TIMEOUT_MS } from '../ws/client';
import { isUnanswered, ReplyError } from '../ws/requests';
import type { CommandName, Commands } from './commands';
import { answeredOrShown, nextPush, nextReconnect } from './next-push';
import { followWindows, noteAnswered, noteSent, type LateLanding } from './window-writes';
import { holds, ruleOf } from './write-rules';
import { actedElsewhere, checkUndo, isUndoCommand, UndoElsewhereError, type Checked, type NamedChange } from './undo-precondition';

export { COMMAND_ACCESS, isWriteCommand, type Access } from './command-access';
export { changedBy, isOtherWindow, onOtherWindowNote, onWindowLanding, otherWindowSent, sentByOtherWindow, type LateLanding, type WindowLanding } from './window-writes';

export const UNDO_REDO_KEY = 'undo-redo';

// Without a rule of its own a write is the command and its params; every item of a list counts
// (two batches of as many records are two writes), and a text made off the page's thread stands
// in by its size.
function keyPart(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(keyPart);
  if (value === null || typeof value !== 'object') return value;
  if (typeof (value as { text?: unknown }).text === 'string' && Object.keys(value).length === 1) {
    return `[text ${(value as { text: string }).text.length}]`;
  }
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(value).sort()) {
    if (k !== 'client_id') out[k] = keyPart((value as Record<string, unknown>)[k]);
  }
  return out;
}

/** The things a write changes: a write waits for every earlier one of any of them. */
export function writeThings(command: string, params: unknown): string[] {
  const rule = ruleOf(command);
  if (rule) return rule.things(params as never);
  return [`${command}:${JSON.stringify(keyPart(params ?? {}))}`];
}

/** The write's own key: two sends with the same key are the same write. */
export function writeKey(command: string, params: unknown): string {
  return writeThings(command, params).join(' + ');
}

/** A write that was not sent: the same write is still in flight or its outcome is unknown. */
export class WriteBusyError extends Error {
  /** The key of the write held: settling it lets this one go. */
  readonly key: string;
  readonly unknown: boolean;
  /** The command of the write held. */
  readonly command: string;
  /** How the unknown write held ends (null while it is only in flight): a save held behind it goes out then, over what it left. */
  readonly settled: Promise<WriteSettlement> | null;
  constructor(key: string, unknown: boolean, command = '', settled: Promise<WriteSettlement> | null = null) {
    super(unknown ? NOT_ANSWERED_YET : STILL_SENDING);
    this.name = 'WriteBusyError';
    this.key = key;
    this.unknown = unknown;
    this.command = command;
    this.settled = settled;
  }
}

/** The server refused the write: an error frame, or {success: false, message} in a successful one. */
export class WriteRefusedError extends Error {
  readonly result: unknown;
  constructor(message: string, result?: unknown) {
    super(message);
    this.name = 'WriteRefusedError';
    this.result = result;
  }
}

/** How an unknown write ended. `absent` and `released` (the user chose to send it again) come only from the caller. */
export type WriteSettlement = { kind: 'done'; result: unknown } | { kind: 'refused'; error: Error } | { kind: 'absent' } | { kind: 'released' };

/**
 * A write went out and no answer came: it may have been carried out. `late` is the late answer on
 * the same socket (null when none can come: the connection dropped). The write stays held (a
 * second send of it is WriteBusyError) until `settled` resolves.
 */
export class WriteUnknownError extends Error {
  readonly command: string;
  readonly key: string;
  readonly dropped: boolean;
  /** performance.now() at the send: only for this desk's own waits, never compared with the server's clock. */
  readonly sentAt: number;
  readonly cause: unknown;
  readonly late: Promise<LateOutcome> | null;
  readonly settled: Promise<WriteSettlement>;
  private readonly behind: () => boolean;
  /** For an undo or redo of the user's last action: what its check named, as its answer would have told it. */
  readonly named: unknown;
  /** What it sent, and what the page showed of the fields it sets as it went out (see `sendsOver`); null when not told. */
  readonly sentOver: { params: unknown; values: Record<string, unknown> } | null;
  constructor(
    command: string,
    key: string,
    cause: unknown,
    sentAt: number,
    settled: Promise<WriteSettlement>,
    behind: () => boolean = () => false,
    named: unknown = null,
    sentOver: { params: unknown; values: Record<string, unknown> } | null = null,
  ) {
    super(NOT_ANSWERED_YET);
    this.name = 'WriteUnknownError';
    this.command = command;
    this.key = key;
    this.cause = cause;
    this.sentAt = sentAt;
    this.late = lateOutcome(cause);
    this.dropped = this.late === null;
    this.settled = settled;
    this.behind = behind;
    this.named = named;
    this.sentOver = sentOver;
  }

  /** Whether a send of the same thing was held behind it while it was unknown: what the page shows may not be what it stored. */
  get heldBehind(): boolean {
    return this.behind();
  }
}

export const NOT_ANSWERED_YET = 'The server has not answered yet';
export const NOT_ANSWERED_NOTE = 'It may already be done. Nothing more is sent for it until the server answers or the change shows.';
export const STILL_SENDING = 'Still waiting for the answer to the same change';
export const MAY_DOUBLE = 'The first one may still be stored: sending it again may do it twice.';

export const isWriteBusy = (err: unknown): err is WriteBusyError => err instanceof WriteBusyError;
export const isWriteUnknown = (err: unknown): err is WriteUnknownError => err instanceof WriteUnknownError;
export const isWriteRefused = (err: unknown): err is WriteRefusedError => err instanceof WriteRefusedError;

interface Held {
  command: string;
  params: unknown;
  key: string;
  things: readonly string[];
  state: 'sending' | 'unknown';
  settle?: (s: WriteSettlement) => void;
  /** The order in which the writes went out. */
  seq: number;
  /** Its late answer on the same socket; null when none can come (the connection dropped). */
  late?: Promise<LateOutcome> | null;
  settled?: Promise<WriteSettlement>;
  /** A send of the same thing was held behind it while it was unknown. */
  heldBehind?: boolean;
  /** What its rule read just before it went out, for the read that settles it; null when that failed. */
  mark?: { value: unknown } | null;
}

/** A write as sent, to be sent again as it was. */
interface Sent {
  command: CommandName;
  params: unknown;
  key: string;
  things: readonly string[];
  seq: number;
  again: () => Promise<unknown>;
  /** No answer came in the page's wait. */
  unanswered?: boolean;
  /** What the server answered that it stored. */
  answer?: unknown;
  /** The server refused it after all. */
  refused?: boolean;
  /** When it was known stored, in the order of the page's writes known stored. */
  storedAt?: number;
}
let storedOrder = 0;
const knownStored = (w: Sent) => void (w.storedAt ??= ++storedOrder);

let nextSeq = 1;
// The writes sent lately, newest last: a write that lands late is told apart from a later one of the same thing.
const RECENT_KEPT = 50;
const recent: Sent[] = [];
// The writes let go of before their outcome was known, newest last, until their answer or a read settles them.
export const LET_GO_KEPT = 20;
const letGo: Held[] = [];

// The writes in flight or unknown, by their key.
const held = new Map<string, Held>();
const watchers = new Set<() => void>();
const changed = () => {
  for (const w of [...watchers]) w();
};

/** The held write that writes any of these things. */
const holding = (things: readonly string[]): Held | undefined => {
  for (const h of held.values()) if (h.things.some((t) => things.includes(t))) return h;
  return undefined;
};

// What the page showed of the fields the next write of a key sets, taken by that write as it goes.
const shownAtSend = new Map<string, Record<string, unknown>>();

/**
 * The values the next write keyed `key` is sent over, as the page shows them: found stored after
 * its answer was lost, it may have replaced another user's change made since (told from the
 * record's history).
 */
export function sendsOver(key: string, values: Record<string, unknown>): void {
  shownAtSend.set(key, values);
}

/** Whether a write with this key (or of any thing it writes) is in flight or unknown. */
export function writeState(key: string): 'idle' | 'sending' | 'unknown' {
  return (held.get(key) ?? holding(thingsOfKey(key)))?.state ?? 'idle';
}

/**
 * A save of the thing keyed `key` waits, outside the path, for its unknown write to settle (an
 * open row holds it): what that write settles is then not what the page shows.
 */
export function waitsBehind(key: string): void {
  const h = held.get(key) ?? holding(thingsOfKey(key));
  if (h?.state === 'unknown') h.heldBehind = true;
}

// The things a key names, and the writes sent lately of any of them that went without an answer in time.
const thingsOfKey = (key: string): string[] => key.split(' + ');
const unansweredOf = (key: string) => {
  const things = thingsOfKey(key);
  return (w: Sent): boolean => w.unanswered === true && w.things.some((t) => things.includes(t));
};

/** Whether a write of the thing keyed `key` that this page sent lately went without its answer: it may have landed since. */
export function wentUnanswered(key: string): boolean {
  return recent.some(unansweredOf(key));
}

const isRec = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

const requestOf = (w: Sent): Record<string, unknown> | null => (isRec(w.params) ? (isRec(w.params.request) ? w.params.request : w.params) : null);

/**
 * Whether a write this page sent lately of the thing keyed `key` set `field` to the value `stored`
 * holds: a stored value the page's own write put there, not another user's: a write that got no
 * answer in time (its late echo, or a read after it landed), one still out (its echo), and the
 * page's latest write of the field however it ended (a row opened while it was out hears its
 * answer only as the record's change). Of a write answered, a state stamped otherwise than its
 * answer was stored after it and may be another user's.
 */
export function sentByThisPage(key: string, field: string, stored: Record<string, unknown>): boolean {
  const unanswered = unansweredOf(key);
  const things = thingsOfKey(key);
  const sets = (w: Sent) => w.things.some((t) => things.includes(t)) && field in (requestOf(w) ?? {});
  const latest = recent.filter(sets).at(-1);
  const out = (w: Sent) => [...held.values()].some((h) => h.seq === w.seq && h.state === 'sending');
  const stamp = (w: Sent) => (isRec(w.answer) ? w.answer.updatedAt : undefined);
  const echoed = (w: Sent) => stamp(w) !== undefined && stamp(w) === stored.updatedAt;
  const stampedAfter = (w: Sent) => stamp(w) !== undefined && stored.updatedAt !== undefined && !echoed(w);
  // Refused, it stored nothing; known stored before a later write of the page's of the field was,
  // that one replaced it: a value like its own is another's now.
  const replaced = (w: Sent) => w.storedAt !== undefined && recent.some((x) => x.seq > w.seq && x.storedAt !== undefined && x.storedAt > w.storedAt! && sets(x));
  return recent.some(
    (w) =>
      sets(w) &&
      !w.refused &&
      !replaced(w) &&
      (unanswered(w) || out(w) || echoed(w) || (w === latest && !stampedAfter(w))) &&
      holds(stored, { [field]: requestOf(w)![field] }),
  );
}

/** Calls back whenever a held write starts, goes unknown or ends (for buttons that follow it). */
export function watchWrites(listener: () => void): () => void {
  watchers.add(listener);
  return () => watchers.delete(listener);
}

/** An unknown write that ended, as every page that shows what it changes hears it. */
export interface SettledWrite {
  command: CommandName;
  params: unknown;
  key: string;
  settlement: WriteSettlement;
}
const settledListeners = new Set<(w: SettledWrite) => void>();

/** Calls back with every unknown write once it is settled, whichever page sent it. */
export function onWriteSettled(listener: (w: SettledWrite) => void): () => void {
  settledListeners.add(listener);
  return () => settledListeners.delete(listener);
}

/** A write let go of unsettled that landed after a later write of the same thing was sent. */
const landingListeners = new Set<(l: LateLanding) => void>();

/** Calls back with every write let go of that lands after a later write of the same thing. */
export function onLateLanding(listener: (l: LateLanding) => void): () => void {
  landingListeners.add(listener);
  return () => landingListeners.delete(listener);
}

function tellSettled(ended: SettledWrite): void {
  for (const l of [...settledListeners]) {
    try {
      l(ended);
    } catch (err) {
      AppLogger.error(`[Write] ${ended.command}: a page failed to take its settlement:`, err);
    }
  }
}

/** The latest write of any of these things sent after `seq`. */
const laterOf = (things: readonly string[], seq: number): Sent | undefined =>
  [...recent].reverse().find((w) => w.seq > seq && w.things.some((t) => things.includes(t)));

// A write let go of unsettled is kept (the oldest dropped past the bound), still heard.
function keepLetGo(h: Held): void {
  letGo.push(h);
  while (letGo.length > LET_GO_KEPT) letGo.shift();
  void h.late?.then((late) => {
    if (late.kind === 'answered' && !refusalIn(late.result)) landed(h, late.result);
    else forget(h);
  });
}
const forget = (h: Held) => {
  const i = letGo.indexOf(h);
  if (i >= 0) letGo.splice(i, 1);
};

// A write let go of is done after all: the views showing it read again and, where a later write of
// the same thing went out meanwhile, the user is told which value the server now holds.
function landed(h: Held, result: unknown): void {
  if (!letGo.includes(h)) return;
  forget(h);
  AppLogger.warn(`[Write] ${h.command}: done after all, after it was let go of`);
  tellSettled({ command: h.command as CommandName, params: h.params, key: h.key, settlement: { kind: 'done', result } });
  const later = laterOf(h.things, h.seq);
  if (!later) return;
  // Sent again, the later one is what the server holds: the views showing it read again.
  const sendAgain = async () => {
    const answer = await later.again();
    tellSettled({ command: later.command, params: later.params, key: later.key, settlement: { kind: 'done', result: answer } });
    return answer;
  };
  const landing: LateLanding = { command: h.command as CommandName, params: h.params, result, later: { command: later.command, params: later.params, sendAgain } };
  for (const l of [...landingListeners]) {
    try {
      l(landing);
    } catch (err) {
      AppLogger.error(`[Write] ${h.command}: a page failed to take its late landing:`, err);
    }
  }
}

/**
 * Checks the writes let go of after a drop (no late answer can come) against the server: one
 * whose change now shows, after a later write of the same thing, landed late. Called on the
 * server's pushes, which such a write's store sends too.
 */
export async function checkLetGo(): Promise<void> {
  for (const h of letGo.filter((x) => x.late === null)) {
    const rule = ruleOf(h.command);
    const later = laterOf(h.things, h.seq);
    if (!rule?.shows || !h.mark || !later || writeState(later.key) !== 'idle') continue;
    // Sent again with the same values, its landing changes nothing.
    if (JSON.stringify(keyPart(later.params)) === JSON.stringify(keyPart(h.params))) {
      forget(h);
      continue;
    }
    try {
      if (await rule.shows(h.params as never, h.mark.value as never)) landed(h, undefined);
    } catch (err) {
      AppLogger.warn(`[Write] ${h.command}: could not check whether it landed:`, err);
    }
  }
}

if (typeof window !== 'undefined') {
  window.addEventListener(EVENTS.DATA_CHANGED, () => void (letGo.length > 0 && checkLetGo()));
  followWindows(CLIENT_ID);
}

/** What the user is told when they may send a write again. */
export const againNote = (command: string): string => ruleOf(command)?.again ?? MAY_DOUBLE;
/** Why a write is never offered again, or null when the user may send it again. */
export const notAgainNote = (command: string): string | null => ruleOf(command)?.notAgain ?? null;

/**
 * Ends an unknown write from what the caller learned: a push or a read showed it done, or a read
 * made once the server can no longer be storing it showed it absent, or the user chose to send it
 * again (told that it may double: `released`).
 */
export function settleWrite(key: string, settlement: WriteSettlement): void {
  const h = held.get(key);
  if (!h || h.state !== 'unknown') return;
  held.delete(key);
  // Let go of, its outcome is still open: it is kept and heard. After a drop a read that does not
  // show it proves nothing.
  if (settlement.kind === 'released' || (settlement.kind === 'absent' && h.late === null)) keepLetGo(h);
  h.settle?.(settlement);
  changed();
  tellSettled({ command: h.command as CommandName, params: h.params, key, settlement });
}

/**
 * Resolves when a read may settle an unknown write as absent: the connection is up and the
 * server's own wait for it has passed since it went out, so it can no longer be storing it (a
 * read at the moment of reconnecting may come before a slow server's store).
 */
export async function whenReadSettles(err: WriteUnknownError, afterMs = COMMAND_TIMEOUT_MS): Promise<void> {
  const wait = err.sentAt + afterMs - performance.now();
  if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  if (wsClient.status.connected) return;
  await new Promise<void>((resolve) => {
    const off = wsClient.subscribe((s) => {
      if (!s.connected) return;
      queueMicrotask(() => off());
      resolve();
    });
  });
}

// How long a read that could not be made waits before it is tried again.
const READ_AGAIN_MS = 5000;

/**
 * Settles an unknown write by a read made once the server can no longer be storing it: `found`
 * reads and answers whether what the write stores is there (done) or not (absent). While its late
 * answer may still come on the same socket, the server may still be at it: a read then settles
 * only "done", and "absent" waits for the late answer or its end. Answers how the write ended,
 * whichever way ended it first (its late answer, a push, this read).
 */
export function settleByRead(err: WriteUnknownError, found: () => Promise<boolean>): Promise<WriteSettlement> {
  let over = false;
  void err.settled.then(() => (over = true));
  let lateOver = err.late === null;
  const lateEnd = err.late?.then(() => void (lateOver = true));
  // A push showing it settles it done at once, on a live connection too; only its absence waits.
  // Its push may be lost with the connection: with a save held behind it, the read on the
  // connection's return that shows it settles it as well, and that save goes out then.
  void (async () => {
    while (!over) {
      const back = await Promise.race([nextPush().then(() => false), nextReconnect().then(() => true), err.settled.then(() => false)]);
      if (over) return;
      if (back && !err.heldBehind) continue;
      try {
        if (await found()) settleWrite(err.key, { kind: 'done', result: undefined });
      } catch (e) {
        AppLogger.warn(`[Write] ${err.command}: the read after a push failed:`, e);
      }
    }
  })();
  void (async () => {
    while (!over) {
      await whenReadSettles(err);
      if (over) return;
      try {
        const there = await found();
        if (over) return;
        if (there) settleWrite(err.key, { kind: 'done', result: undefined });
        else if (lateOver) settleWrite(err.key, { kind: 'absent' });
        else await lateEnd;
      } catch (e) {
        AppLogger.warn(`[Write] ${err.command}: the read that would settle it failed:`, e);
        await new Promise((r) => setTimeout(r, READ_AGAIN_MS));
      }
    }
  })();
  return err.settled;
}

/** A result that says it failed is the server's refusal, whatever the command's answer looks like. */
export function refusalIn(result: unknown): WriteRefusedError | null {
  if (result === null || typeof result !== 'object' || Array.isArray(result)) return null;
  const r = result as { success?: unknown; message?: unknown; error?: unknown };
  if (r.success !== false) return null;
  const text = typeof r.message === 'string' && r.message !== '' ? r.message : typeof r.error === 'string' && r.error !== '' ? r.error : 'The server refused the change';
  return new WriteRefusedError(text, result);
}

export interface WriteOptions {
  /** The thing written, when the page knows it better than the command's rule (a row's create whose values change). */
  key?: string;
  /** For an undo or redo: the changes its view showed, which it may act on and nothing else. */
  named?: readonly NamedChange[];
}

/**
 * Sends a writing command once. `sendNow` does the sending; a refusal in its answer is thrown.
 * Fails with WriteBusyError (nothing sent), WriteRefusedError, WriteUnknownError, or the plain
 * error of a send that never went out.
 */
export async function runWrite<K extends CommandName>(
  command: K,
  params: Commands[K]['params'],
  sendNow: () => Promise<Commands[K]['result']>,
  options: WriteOptions = {},
): Promise<Commands[K]['result']> {
  const things = options.key === undefined ? writeThings(command, params) : [options.key];
  const key = things.join(' + ');
  const over = shownAtSend.get(key) ?? null;
  shownAtSend.delete(key);
  const current = holding(things);
  if (current) {
    AppLogger.info(`[Write] ${command} not sent: a write of the same thing is ${current.state === 'sending' ? 'in flight' : 'unanswered'}`);
    if (current.state === 'unknown') current.heldBehind = true;
    throw new WriteBusyError(current.key, current.state === 'unknown', current.command, current.settled ?? null);
  }
  const entry: Held = { command, params, key, things, state: 'sending', seq: nextSeq++ };
  held.set(key, entry);
  // An undo or redo goes out only while what it names is what the server would act on.
  let checked: Checked | null = null;
  if (isUndoCommand(command)) {
    changed();
    try {
      checked = await checkUndo(command, params, options.named);
    } catch (err) {
      held.delete(key);
      changed();
      throw err;
    }
  }
  const sent: Sent = { command, params, key, things, seq: entry.seq, again: () => runWrite(command, params, sendNow, options) };
  recent.push(sent);
  while (recent.length > RECENT_KEPT) recent.shift();
  const logged = noteSent(things, command, params);
  changed();
  const rule = ruleOf(command);
  // A write that only adds to what is there is told from it by a read made just before it goes out.
  entry.mark = checked
    ? { value: checked.acted }
    : rule?.mark
    ? await rule.mark(params as never).then(
        (value) => ({ value }),
        (err) => (AppLogger.warn(`[Write] ${command}: the read before it failed; only its answer settles it:`, err), null),
      )
    : { value: undefined };
  const sentAt = performance.now();
  let result: Commands[K]['result'];
  try {
    // A write a push may show: once it does, its lost answer is not waited for.
    const shownAs = rule?.shownAs;
    result = shownAs ? await answeredOrShown(sendNow(), () => shownAs(params as never) as Promise<{ answer: Commands[K]['result'] } | null>) : await sendNow();
  } catch (err) {
    if (!isUnanswered(err)) {
      held.delete(key);
      changed();
      // The server's error reply is its refusal; anything else never reached it.
      throw err instanceof ReplyError ? new WriteRefusedError(err.message) : err;
    }
    const settled = new Promise<WriteSettlement>((resolve) => {
      entry.settle = resolve;
    });
    entry.state = 'unknown';
    entry.settled = settled;
    sent.unanswered = true;
    void settled.then((s) => (s.kind === 'refused' ? (sent.refused = true) : s.kind === 'done' && knownStored(sent)));
    changed();
    const unknown = new WriteUnknownError(command, key, err, sentAt, settled, () => entry.heldBehind === true, checked?.told ?? null, over && { params, values: over });
    entry.late = unknown.late;
    AppLogger.warn(`[Write] ${command}: no answer (${unknown.dropped ? 'connection dropped' : 'wait ran out'}); outcome unknown`);
    void unknown.late?.then((late) => {
      if (late.kind === 'refused' || (late.kind === 'answered' && refusalIn(late.result))) sent.refused = true;
      else if (late.kind === 'answered') knownStored(sent);
      // Let go of, it is heard as such (a later write of the same key may be held now).
      if (held.get(key) !== entry) return;
      if (late.kind === 'answered') {
        const refused = refusalIn(late.result);
        settleWrite(key, refused ? { kind: 'refused', error: refused } : { kind: 'done', result: late.result });
      } else if (late.kind === 'refused') {
        settleWrite(key, { kind: 'refused', error: new WriteRefusedError(late.error.message) });
      }
    });
    // The path settles it itself when a read can tell, whichever page sent it.
    const mark = entry.mark;
    if (rule?.shows && mark) void settleByRead(unknown, () => rule.shows!(params as never, mark.value as never));
    throw unknown;
  }
  const refused = refusalIn(result);
  if (!refused) sent.answer = result;
  // Done: where the server took another change than the one named, the caller says which.
  const elsewhere = checked && !refused ? await actedElsewhere(checked).catch((err) => (AppLogger.warn(`[Write] ${command}: could not read what it did:`, err), null)) : null;
  held.delete(key);
  changed();
  if (refused) throw refused;
  knownStored(sent);
  noteAnswered(logged);
  if (elsewhere) throw new UndoElsewhereError(result, elsewhere);
  return result;
}

/** Tells the views showing a write's thing that it is done (a write sent again from a late landing). */
export const announceDone = (command: CommandName, params: unknown, result: unknown): void =>
  tellSettled({ command, params, key: writeKey(command, params), settlement: { kind: 'done', result } });
