// One user in two windows is one user. The windows of this program share their storage (the
// signed-in session is kept there, so every window of it is the same user's), and each notes there
// the writes it sends and the order their answers come in. So a window knows the other window's
// writes as the user's own, and a write that lands after a later save of the same thing from the
// other window is told in both: the window whose write landed late hears its own answer, the other
// hears it through the storage.
import { AppLogger } from '../logger';
import type { CommandName } from './commands';

const LOG_KEY = 'velk:window-writes';
const SEQ_KEY = 'velk:window-write-seq';
const KEPT = 60;

interface Logged {
  client: string;
  /** Order in which the windows sent their writes. */
  seq: number;
  things: string[];
  command: string;
  params: unknown;
  /** Order in which their answers came, across the windows. */
  answered?: number;
}

let client = '';
const storage = (): Storage | null => {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
};
function readLog(): Logged[] {
  try {
    const list: unknown = JSON.parse(storage()?.getItem(LOG_KEY) ?? '[]');
    return Array.isArray(list) ? (list as Logged[]) : [];
  } catch {
    return [];
  }
}
function writeLog(list: Logged[]): void {
  try {
    storage()?.setItem(LOG_KEY, JSON.stringify(list.slice(-KEPT)));
  } catch (err) {
    AppLogger.warn('[Write] could not note a write for the other windows:', err);
  }
}
function nextSeq(): number {
  const s = storage();
  const n = Number(s?.getItem(SEQ_KEY) ?? 0) + 1;
  try {
    s?.setItem(SEQ_KEY, String(n));
  } catch {
    // a window alone
  }
  return n;
}

/** Whether `clientId` is another window of this program (so of this user), not another user. */
export function isOtherWindow(clientId: unknown): boolean {
  return typeof clientId === 'string' && clientId !== client && readLog().some((w) => w.client === clientId);
}

const isRec = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

// The order number of the last write noted before this window started following the others:
// what a window closed or loaded anew before it wrote is not a window open beside this one.
let startedAt = 0;
// Sent or answered since: a write still out as this window started, and answered after, came from
// a window open beside it (one closed or loaded anew answers nothing more).
const sinceStart = (w: { seq: number; answered?: number }) => w.seq > startedAt || (w.answered ?? 0) > startedAt;

/**
 * Whether a write of the thing keyed `key` that the other window sent since this window started
 * set `field` to the value `stored` holds: a stored value of this user's, from their other window.
 */
export function sentByOtherWindow(key: string, field: string, stored: Record<string, unknown>): boolean {
  const things = key.split(' + ');
  return readLog().some((w) => {
    if (w.client === client || !sinceStart(w) || !w.things.some((t) => things.includes(t)) || !isRec(w.params)) return false;
    const request = isRec(w.params.request) ? w.params.request : w.params;
    return field in request && JSON.stringify(request[field]) === JSON.stringify(stored[field]);
  });
}

/** What the other window's writes of any of `things`, sent since this window started, carried, oldest first (those kept). */
export function otherWindowSent(things: readonly string[]): unknown[] {
  return readLog()
    .filter((w) => w.client !== client && sinceStart(w) && w.params !== null && w.things.some((t) => things.includes(t)))
    .map((w) => w.params);
}

/** Who made a change pushed with `clientId`, as the notes name them. */
export const changedBy = (clientId: unknown, another = 'another administrator'): string => (isOtherWindow(clientId) ? 'your other window' : another);

// What a write carries is kept for the other window only when it is small and holds no secret
// (a PIN, a password, a key) or file: storage is no place for those. Without it the write still
// counts in the order, and names its window, but is never offered to be sent again.
const SECRET = /^(pin|password|privateKey|keyPassphrase|passphrase|token|session_token|fileData)$/i;
const KEEP_AT_MOST = 16_000;
// Thrown from the walk to stop it: a statement's import must not be written out whole to learn
// that it is too large to keep.
const NOT_KEPT = Symbol('not kept');
function keptParams(params: unknown): unknown {
  let size = 0;
  try {
    const text = JSON.stringify(params ?? null, (k, v) => {
      if (SECRET.test(k)) throw NOT_KEPT;
      size += k.length + (typeof v === 'string' ? v.length : 8);
      if (size > KEEP_AT_MOST) throw NOT_KEPT;
      return k === 'client_id' ? undefined : v;
    });
    return text.length > KEEP_AT_MOST ? null : JSON.parse(text);
  } catch (err) {
    if (err === NOT_KEPT) return null;
    throw err;
  }
}

/** A write of this window goes out: noted, with its order; answers its order. */
export function noteSent(things: readonly string[], command: string, params: unknown): number {
  const seq = nextSeq();
  writeLog([...readLog(), { client, seq, things: [...things], command, params: keptParams(params) }]);
  return seq;
}

type Resend = (command: CommandName, params: unknown) => Promise<unknown>;
let resend: Resend = () => Promise.reject(new Error('Nothing sends again'));
/** How a write of the other window is sent again from this one (the one write path). */
export function sendAgainWith(fn: Resend): void {
  resend = fn;
}

/**
 * A late landing across the windows: `mine` says whether the write that landed late is this
 * window's; `whole` that it sent a whole record, so the later one is not offered again.
 */
/** A write of this window let go of that landed after a later write of the same thing. */
export interface LateLanding {
  command: CommandName;
  params: unknown;
  /** Its answer; undefined when a read showed it. */
  result: unknown;
  /** The later write of the same thing, to be sent again as it was. */
  later: { command: CommandName; params: unknown; sendAgain: () => Promise<unknown> };
}

export type WindowLanding = LateLanding & { mine: boolean; whole?: boolean };
const listeners = new Set<(l: WindowLanding) => void>();
export function onWindowLanding(listener: (l: WindowLanding) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
// A save of a whole record sends the fields it did not change too: sending the later one again
// would put back the earlier one's own change. Its form tells what it put back, field by field,
// and offers those back instead.
const WHOLE_RECORD = new Set(['save_tally_settings', 'save_backup_settings', 'run_backup_now', 'save_user_permissions']);

function tell(early: Logged, later: Logged): void {
  const whole = WHOLE_RECORD.has(early.command);
  // The window whose whole-record save landed late tells it itself, field by field.
  if ((whole && early.client === client) || early.params === null || later.params === null) return;
  const landing: WindowLanding = {
    command: early.command as CommandName,
    params: early.params,
    result: undefined,
    mine: early.client === client,
    whole,
    later: { command: later.command as CommandName, params: later.params, sendAgain: () => resend(later.command as CommandName, later.params) },
  };
  for (const l of [...listeners]) {
    try {
      l(landing);
    } catch (err) {
      AppLogger.error(`[Write] ${early.command}: a page failed to take a late landing of the other window:`, err);
    }
  }
}

const same = (a: Logged, b: Logged) => a.things.some((t) => b.things.includes(t));
const valuesOf = (params: unknown) => JSON.stringify(params, (k, v) => (k === 'client_id' ? undefined : v));
const differ = (a: Logged, b: Logged) => valuesOf(a.params) !== valuesOf(b.params);
// A write answered after a later one of the same thing from the other window, which was answered first.
const overOther = (early: Logged, list: Logged[]) =>
  list.filter((w) => w.client !== early.client && same(w, early) && w.seq > early.seq && w.answered !== undefined && w.answered < early.answered!).at(-1);

/** This window's write was answered: a later save of the other window answered before it is told. */
export function noteAnswered(seq: number): void {
  const list = readLog();
  const mine = list.find((w) => w.client === client && w.seq === seq);
  if (!mine) return;
  mine.answered = nextSeq();
  writeLog(list);
  const later = overOther(mine, list);
  if (later && differ(later, mine)) tell(mine, later);
}

// Who waits to hear the other window's notes: its note of a write may reach this window's storage
// after the server's push of that write.
const noting = new Set<() => void>();
/** Calls `fn` each time the other window notes a write here, until the answered stop is called. */
export function onOtherWindowNote(fn: () => void): () => void {
  noting.add(fn);
  return () => void noting.delete(fn);
}

// The other window's answers, heard through the storage: one that came after this window's later
// write of the same thing landed over it.
const heard = new Set<string>();
function onStorage(e: StorageEvent): void {
  if (e.key !== LOG_KEY) return;
  for (const fn of [...noting]) {
    try {
      fn();
    } catch (err) {
      AppLogger.error('[Write] a page failed to take a note of the other window:', err);
    }
  }
  const list = readLog();
  for (const w of list) {
    const id = `${w.client}:${w.seq}`;
    if (w.client === client || w.answered === undefined || heard.has(id)) continue;
    heard.add(id);
    const later = list.filter((m) => m.client === client && same(m, w) && m.seq > w.seq && m.answered !== undefined && m.answered < w.answered!).at(-1);
    if (later && differ(later, w)) tell(w, later);
  }
}

/** Starts following the other windows, as this window (`clientId`). */
export function followWindows(clientId: string): void {
  client = clientId;
  startedAt = Number(storage()?.getItem(SEQ_KEY) ?? 0) || 0;
  // What was answered before this window opened is no news to it.
  for (const w of readLog()) if (w.answered !== undefined) heard.add(`${w.client}:${w.seq}`);
  if (typeof window !== 'undefined') window.addEventListener('storage', onStorage);
}
