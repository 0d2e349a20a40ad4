// A record's update whose answer was lost, found stored later, may have landed on another user's
// change made after the page showed the values it was sent over: the push of that change may
// never have come (the connection was down), so the record's history tells. The update's own entry
// names the value it replaced; where that is not what the page showed, the entry that set it says
// who did. No clock is compared: only the order of the entries.
import { getAuditLogs } from './audit';
import type { AuditLogEntry } from './types/audit';
import { holds } from './write-rules';

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => v !== null && typeof v === 'object' && !Array.isArray(v);

// The record kind each update writes, as its history is read.
const UPDATES: Readonly<Record<string, string>> = {
  update_bank_payment: 'BANK_PAYMENT',
  update_bank_receipt: 'BANK_RECEIPT',
  update_bank_daily_deposit: 'BANK_DEPOSIT',
};

/** Another user's value an update replaced: the field, their value, and who set it (null when the entry names nobody). */
export interface ReplacedChange {
  field: string;
  theirs: unknown;
  by: string | null;
}

const empty = (v: unknown) => v === null || v === undefined || v === '';
// A value as sent and as stored are one (a number sent, its text stored; a date and its instant).
const same = (a: unknown, b: unknown) => (empty(a) && empty(b)) || holds({ v: a }, { v: b }) || holds({ v: b }, { v: a });

const diffOf = (e: AuditLogEntry): Record<string, { old?: unknown; new?: unknown }> => (isRec(e.diff) ? (e.diff as Record<string, { old?: unknown; new?: unknown }>) : {});

// Two entries by one user: by the user id where both give one, else by the name.
const sameAuthor = (a: AuditLogEntry, b: AuditLogEntry) =>
  a.userId != null && b.userId != null ? String(a.userId) === String(b.userId) : typeof a.changedBy === 'string' && a.changedBy !== '' && a.changedBy === b.changedBy;

/**
 * The changes of other users that the update (`command`, `params`), sent over `over`, replaced
 * as it landed, read from the record's history (newest first); none when the history does not
 * show its entry.
 */
export function replacedIn(entries: readonly AuditLogEntry[], params: unknown, over: Rec): ReplacedChange[] {
  const request = isRec(params) && isRec(params.request) ? params.request : {};
  const fields = Object.keys(over).filter((f) => f in request);
  // The update's own entry: the newest that sets what it sent.
  const at = entries.findIndex((e) => {
    const d = diffOf(e);
    const set = fields.filter((f) => f in d);
    return !e.isUndone && set.length > 0 && set.every((f) => same(d[f].new, request[f]));
  });
  if (at < 0) return [];
  const own = entries[at];
  const out: ReplacedChange[] = [];
  for (const [field, change] of Object.entries(diffOf(own))) {
    if (!fields.includes(field) || same(change.old, over[field])) continue;
    // The value it replaced is not the one the page showed: whoever set it since.
    const setter = entries.slice(at + 1).find((e) => field in diffOf(e) && same(diffOf(e)[field].new, change.old));
    if (setter && !sameAuthor(setter, own)) out.push({ field, theirs: change.old, by: typeof setter.changedBy === 'string' && setter.changedBy !== '' ? setter.changedBy : null });
  }
  return out;
}

/** The other users' changes a record's update found stored replaced; none for any other write. */
export async function landedOver(command: string, params: unknown, over: Rec): Promise<ReplacedChange[]> {
  const kind = UPDATES[command];
  const id = isRec(params) ? params.id : undefined;
  if (!kind || (typeof id !== 'string' && typeof id !== 'number')) return [];
  return replacedIn(await getAuditLogs(kind, id), params, over);
}
