// For every command that writes: the thing it writes (two writes of one thing go one at a time,
// whatever their values), and how a write of it whose answer did not come is settled when its
// late answer cannot tell: a read of what it changes. Where the write only adds to what is there
// (a log line, an undone change), a mark read just before it goes out tells its trace from what
// was there already. A write without a read is settled by its late answer, or by the page that
// knows more (a row's own create checks).
import type { CommandName, Commands } from './commands';
import { sendServerCommand } from './transport';
import type { AuditLogEntry } from './types/audit';
import type { BackupLogEntry, ReminderLog } from './types/admin';
import type { TallySyncStatus } from './types/tally';
import { isFlagSet } from '../tally/flags';

type P<K extends CommandName> = Commands[K]['params'];
type Rec = Record<string, unknown>;

export interface WriteRule<K extends CommandName> {
  /** The things written: a write waits for every earlier unknown write of any of them. */
  things(params: P<K>): string[];
  /** Read just before the write goes out; `shows` gets it. Without it (or when it fails) no read settles the write. */
  mark?(params: P<K>): Promise<unknown>;
  /** Whether what the write stores shows on the server now. */
  shows?(params: P<K>, mark: never): Promise<boolean>;
  /**
   * Its answer may be lost while the connection stays up: once a push comes and the answer is
   * still missing a while after, this reads what the write stored, and the write is done with
   * that as its answer when it shows it (null when it does not).
   */
  shownAs?(params: P<K>): Promise<{ answer: unknown } | null>;
  /** What the user is told when they may send it again. */
  again?: string;
  /** Why it is never offered again: a second send would act on something else. */
  notAgain?: string;
}

export type WriteRules = { readonly [K in CommandName]?: WriteRule<K> };

const read = <T = unknown>(command: CommandName, params: Rec = {}): Promise<T> => sendServerCommand<T>(command, params);

// A value sent and a value stored are the same: equal as JSON, or as instants when both are dates.
function same(sent: unknown, stored: unknown): boolean {
  if (JSON.stringify(canonical(sent)) === JSON.stringify(canonical(stored))) return true;
  if (typeof sent === 'string' && typeof stored === 'string') {
    const a = Date.parse(sent);
    return !Number.isNaN(a) && a === Date.parse(stored) && /^\d{4}-\d\d-\d\d/.test(sent);
  }
  if (typeof sent === 'number' && typeof stored === 'string') return String(sent) === stored;
  return false;
}
function canonical(v: unknown): unknown {
  if (v === undefined) return null;
  if (Array.isArray(v)) return v.map(canonical);
  if (v === null || typeof v !== 'object') return v;
  return Object.fromEntries(Object.keys(v).sort().map((k) => [k, canonical((v as Rec)[k])]));
}
/** Every field sent is stored with the value sent. */
export const holds = (stored: unknown, sent: Rec, skip: readonly string[] = []): boolean =>
  stored !== null && typeof stored === 'object' && Object.keys(sent).every((k) => skip.includes(k) || same(sent[k], (stored as Rec)[k]));

const sameId = (a: unknown, b: unknown) => String(a) === String(b);
const ids = (list: readonly unknown[]) => [...list].map(String).sort();

// A record's kind as its commands name it.
const KIND = { bank_payment: 'BANK_PAYMENT', bank_receipt: 'BANK_RECEIPT', bank_daily_deposit: 'BANK_DEPOSIT' } as const;
const recordThing = (kind: string, id: unknown) => `record:${kind}:${String(id)}`;
// "BANK_DAILY_DEPOSIT" and "BANK_DEPOSIT" name one kind.
const kindName = (entityType: string) => (entityType === 'BANK_DAILY_DEPOSIT' ? 'BANK_DEPOSIT' : entityType);

const NOT_FOUND = /not found/i;
/** The record as stored, or null when the server has none of that id. */
async function recordNow(kind: string, id: unknown): Promise<Rec | null> {
  try {
    return await read<Rec>('get_reco_entry', { entityType: kind, entityId: id });
  } catch (err) {
    if (err instanceof Error && NOT_FOUND.test(err.message)) return null;
    throw err;
  }
}

function recordRules<K extends keyof typeof KIND>(k: K) {
  const kind = KIND[k];
  return {
    [`update_${k}`]: {
      things: (p: { id: unknown }) => [recordThing(kind, p.id)],
      shows: async (p: { id: unknown; request: Rec }) => holds(await recordNow(kind, p.id), p.request),
      shownAs: async (p: { id: unknown; request: Rec }) => {
        const now = await recordNow(kind, p.id);
        return now !== null && holds(now, p.request) ? { answer: now } : null;
      },
      again: UPDATE_AGAIN,
    },
    [`delete_${k}`]: {
      things: (p: { id: unknown }) => [recordThing(kind, p.id)],
      shows: async (p: { id: unknown }) => (await recordNow(kind, p.id)) === null,
    },
  };
}
function batchRule(kind: string) {
  return {
    things: (p: { ids: unknown[] }) => ids(p.ids).map((id) => recordThing(kind, id)),
    shows: async (p: { ids: unknown[] }) => (await Promise.all(p.ids.map((id) => recordNow(kind, id)))).every((r) => r === null),
  };
}

// A statement's lines as sent (they may go as JSON text made off the page's thread).
const linesOf = (rows: unknown): Rec[] => {
  if (Array.isArray(rows)) return rows as Rec[];
  const text = (rows as { text?: unknown } | null)?.text;
  return typeof text === 'string' ? (JSON.parse(text) as Rec[]) : [];
};
const LINE_FIELDS = ['valueDate', 'description', 'debit', 'credit', 'chequeNo'];
const lineFields = (r: Rec) => Object.fromEntries(LINE_FIELDS.filter((f) => f in r).map((f) => [f, r[f]]));

// A record's documents as stored paths (an entry may be a bare path); null when the record is gone.
const documentsOf = async (entityType: string, id: unknown): Promise<string[] | null> => {
  const rec = await recordNow(kindName(entityType), id);
  if (rec === null) return null;
  return (Array.isArray(rec.documents) ? rec.documents : []).map((d) => (typeof d === 'string' ? d : String((d as Rec | null)?.path ?? '')));
};
/** The record holds every path of `held` and none of `gone`. */
const documentsShow = async (p: { entityType: string; id: unknown }, held: string[], gone: string[] = []) => {
  const paths = await documentsOf(p.entityType, p.id);
  return paths !== null && held.every((x) => paths.includes(x)) && gone.every((x) => !paths.includes(x));
};

// A learned value as the server keeps it: trimmed, and one entry whatever its case.
const learned = (v: unknown) => String(v ?? '').trim().toLowerCase();
const memoryNow = async (id: unknown) => (await read<Rec[]>('get_all_field_memories')).find((m) => sameId(m.id, id)) ?? null;

type Listed = { id: unknown }[];
const listed = async (command: CommandName, id: unknown, params: Rec = {}) => (await read<Listed>(command, params)).some((x) => sameId(x.id, id));

// What a backup save stores as its settings (its secrets are never read back).
const BACKUP_FIELDS = ['enabled', 'schedule', 'retentionLocalDays', 'retentionSftpDays', 'sftpHost', 'sftpPort', 'sftpUser', 'sftpDir', 'authKind', 'allowLegacySshRsa'];
const pick = (r: Rec, fields: readonly string[]) => Object.fromEntries(fields.filter((f) => f in r).map((f) => [f, r[f]]));

// ---- writes that add to what is there, told apart by a mark read before they go out ----------

// A phone session as the server keeps it; a session it no longer has lists nothing.
async function sessionRead<T>(command: CommandName, sessionId: string, none: T): Promise<T> {
  try {
    return await read<T>(command, { sessionId });
  } catch (err) {
    if (err instanceof Error && NOT_FOUND.test(err.message)) return none;
    throw err;
  }
}
// The states of a session still taking pages.
const OPEN_SESSION = new Set(['PENDING', 'UPLOADED']);
const sessionStatus = async (sessionId: string) => (await sessionRead<Rec | null>('get_mobile_upload_session', sessionId, null))?.status ?? null;
const sessionLists = async (sessionId: string, fileId: unknown) => (await sessionRead<Listed>('get_mobile_upload_files', sessionId, [])).some((f) => sameId(f.id, fileId));

// The backup log's lines, each by its number and time (a clear starts the numbers again).
const backupLines = async () => (await read<BackupLogEntry[]>('get_backup_logs', { limit: 300 })).map((e) => `${String(e.seq)}@${e.timestamp}`);
const backupLineSince = async (_p: unknown, before: string[]) => (await backupLines()).some((line) => !before.includes(line));
const reminderLines = async (id: unknown) => (await read<ReminderLog[]>('get_reminder_logs', { config_id: id, limit: 50 })).map((l) => String(l.id));

type Which = 'undo' | 'redo';
/** A change an undo (redo) acts on. */
type Acted = { entityType: string; entityId: unknown; changeId: unknown };
const logOf = (entityType: string, entityId: unknown) => read<AuditLogEntry[]>('get_audit_logs', { entityType, entityId });
/** Every change named is undone (standing again, for a redo) in its record's log. */
async function undoneInLogs(which: Which, acted: readonly Acted[]): Promise<boolean> {
  if (acted.length === 0) return false;
  const logs = await Promise.all(acted.map((a) => logOf(a.entityType, a.entityId)));
  return acted.every((a, i) => logs[i].some((e) => sameId(e.id, a.changeId) && (e.isUndone === true) === (which === 'undo')));
}
// An undo (redo) sent again would not repeat the first: it would act on the change before it.
export const UNDO_NOT_AGAIN = 'Sending it again would act on the change before it, so the page waits: it checks the server once it is back.';

function undoRules(which: Which) {
  // What they act on is named, and checked, by the write path's precondition of every undo and
  // redo: its mark is those changes, so a read of them settles one whose answer was lost.
  const shows = (_p: unknown, acted: Acted[]) => undoneInLogs(which, acted);
  const things = () => ['undo-redo'];
  const notAgain = UNDO_NOT_AGAIN;
  return {
    [`${which}_last_action`]: { things, notAgain, shows },
    [`${which}_action`]: { things, notAgain, shows },
    [`${which}_batch`]: { things, notAgain, shows },
  };
}

// An update sent again does not double: the risk is the first one reaching the server last.
export const UPDATE_AGAIN = 'The first one may still reach the server: if it comes after this one, its older value is the one kept.';

// The statement files' imports keep their lines' duplicates out: a second send lists the file again, but stores no line twice.
export const IMPORT_AGAIN = 'Lines the server already holds are skipped if it is sent again, but the file may be listed twice.';

export const WRITE_RULES = {
  // The first administrator: one that exists now, where none did as it went out (with one there
  // already the server stores no second).
  setup_admin: {
    things: () => ['admin-setup'],
    mark: () => read<boolean>('check_admin'),
    shows: async (_p, before: boolean) => before === false && (await read<boolean>('check_admin')) === true,
  },
  create_user: {
    things: (p) => [`user-name:${String(p.request.name).trim().toLowerCase()}`],
    shows: async (p) => (await read<Rec[]>('get_users')).some((u) => holds(u, p.request as unknown as Rec, ['pin'])),
  },
  update_user: {
    things: (p) => [`user:${String(p.id)}`],
    shows: async (p) => holds((await read<Rec[]>('get_users')).find((u) => sameId(u.id, p.id)) ?? null, p.request as Rec, ['pin']),
    again: UPDATE_AGAIN,
  },
  delete_user: { things: (p) => [`user:${String(p.id)}`], shows: async (p) => !(await listed('get_users', p.id)) },
  save_user_permissions: {
    things: (p) => [`user:${String(p.request.userId)}:permissions`],
    shows: async (p) => holds((await read<Rec[]>('get_users')).find((u) => sameId(u.id, p.request.userId)) ?? null, { permissions: p.request.permissions }),
    again: UPDATE_AGAIN,
  },
  save_user_shortcuts: { things: () => ['my-shortcuts'], shows: async (p) => same(p.request.shortcuts, await read('get_user_shortcuts')), again: UPDATE_AGAIN },
  mark_notifications_read: {
    things: (p) => p.ids.map((id) => `notification:${String(id)}`),
    shows: async (p) => !(await read<Listed>('get_pending_notifications', { limit: null })).some((n) => p.ids.some((id) => sameId(id, n.id))),
  },
  clear_action_items: {
    things: (p) => p.ids.map((id) => `action-item:${String(id)}`),
    shows: async (p) => !(await read<Listed>('get_action_items', { limit: null })).some((n) => p.ids.some((id) => sameId(id, n.id))),
  },

  // A record's create keys on what it creates (the row passes its own key); the row's create
  // checks settle it, as they alone know who stored a matching record.
  create_bank_payment: { things: (p) => [`create:BANK_PAYMENT:${JSON.stringify(canonical(p.request))}`] },
  create_bank_receipt: { things: (p) => [`create:BANK_RECEIPT:${JSON.stringify(canonical(p.request))}`] },
  // Settled, like the other creates, by the row's own create checks, which adopt the stored record.
  create_bank_daily_deposit: { things: (p) => [recordThing('BANK_DEPOSIT', (p.request as Rec).id)] },
  ...(recordRules('bank_payment') as Pick<WriteRules, 'update_bank_payment' | 'delete_bank_payment'>),
  ...(recordRules('bank_receipt') as Pick<WriteRules, 'update_bank_receipt' | 'delete_bank_receipt'>),
  ...(recordRules('bank_daily_deposit') as Pick<WriteRules, 'update_bank_daily_deposit' | 'delete_bank_daily_deposit'>),
  delete_bank_payments_batch: batchRule('BANK_PAYMENT'),
  delete_bank_receipts_batch: batchRule('BANK_RECEIPT'),
  delete_bank_daily_deposits_batch: batchRule('BANK_DEPOSIT'),

  // A record's documents: the record as stored lists them.
  attach_document_to_record: {
    things: (p) => [`${recordThing(kindName(p.entityType), p.id)}:document:${p.filePath}`],
    shows: (p) => documentsShow(p, [p.filePath]),
  },
  delete_attachment: {
    things: (p) => [`${recordThing(kindName(p.entityType), p.id)}:document:${p.filePath}`],
    shows: (p) => documentsShow(p, [], [p.filePath]),
  },
  replace_document: {
    things: (p) => [`${recordThing(kindName(p.entityType), p.id)}:document:${p.oldFilePath}`, `${recordThing(kindName(p.entityType), p.id)}:document:${p.newFilePath}`],
    shows: (p) => documentsShow(p, [p.newFilePath], [p.oldFilePath]),
  },
  save_document_config: {
    things: (p) => [`document-config:${p.mainType}:${p.documentType}`],
    shows: async (p) => holds((await read<Rec[]>('get_document_configs', { mainType: p.mainType })).find((c) => c.documentType === p.documentType) ?? null, p.request as unknown as Rec),
    again: UPDATE_AGAIN,
  },
  // A stored file and a new phone session are named only in their answer, which settles them.
  upload_file: { things: (p) => [`upload:${p.uploadKey ?? `${p.fileName}:${Array.isArray(p.fileData) ? p.fileData.length : 0}`}`] },
  create_mobile_upload_session: { things: (p) => [`mobile-session:new:${p.mainType}:${p.subType ?? ''}:${String(p.recordId ?? '')}`] },
  // A page's removal shows as a page no longer listed, when it was listed before.
  delete_mobile_upload_file: {
    things: (p) => [`mobile-session:${p.sessionId}:file:${String(p.fileId)}`],
    mark: (p) => sessionLists(p.sessionId, p.fileId),
    shows: async (p, listedBefore: boolean) => listedBefore && !(await sessionLists(p.sessionId, p.fileId)),
  },
  // Cancelled, expired or gone: a session no longer open shows the cancel, whatever the server calls it.
  cancel_mobile_upload_session: { things: (p) => [`mobile-session:${p.sessionId}`], shows: async (p) => !OPEN_SESSION.has(String(await sessionStatus(p.sessionId))) },
  complete_mobile_upload: { things: (p) => [`mobile-session:${p.sessionId}`], shows: async (p) => (await sessionStatus(p.sessionId)) === 'COMPLETED' },

  import_bank_statement: {
    things: (p) => [`statement-file:${p.sourceFile.split(/[\\/]/).pop()}`],
    // Every line sent is held (those the server already had were skipped, as it skips them again).
    shows: async (p) => {
      const held = (await read<{ statement: Rec }[]>('get_bank_statements', { year: null })).map((r) => r.statement);
      return linesOf(p.rows).every((line) => held.some((s) => holds(s, lineFields(line))));
    },
    again: IMPORT_AGAIN,
  },
  delete_statement_import: { things: (p) => [`statement-file:${p.importBatchId}`], shows: async (p) => !(await listed('get_statement_imports', p.importBatchId)) },
  confirm_reconciliation: {
    things: (p) => p.matches.map((m) => `statement-line:${String(m.statementId)}`),
    shows: async (p) => {
      const rows = await read<{ statement: Rec; link: Rec | null }[]>('get_bank_statements', { year: null });
      return p.matches.every((m) => rows.some((r) => sameId(r.statement.id, m.statementId) && r.link !== null && sameId(r.link.entityId, m.entityId)));
    },
  },
  // Its records are new ones like any other of their values, and ignoring a line shows nowhere:
  // its late answer settles it, and the auto-add preview reads the lines again.
  confirm_auto_add: {
    things: (p) => [...(p.adds ?? []).map((a) => (a as Rec).statementId), ...(p.ignoredStatementIds ?? []), ...(p.unignoredStatementIds ?? [])].map((id) => `statement-line:${String(id)}`),
  },

  save_tally_settings: { things: () => ['tally-settings'], shows: async (p) => holds(await read('get_tally_settings'), p.request as unknown as Rec), again: UPDATE_AGAIN },
  // A sync ended since it went out shows as another finishing time (the server's, compared with its own).
  start_tally_ledger_sync: {
    things: () => ['tally-ledger-sync'],
    mark: async () => (await read<TallySyncStatus>('get_tally_sync_status')).finishedAt ?? null,
    shows: async (_p, before: string | null) => {
      const now = (await read<TallySyncStatus>('get_tally_sync_status')).finishedAt ?? null;
      return now !== null && now !== before;
    },
  },
  tally_post: {
    things: (p) => [`tally:${kindName(p.request.entityType)}:${String(p.request.entityId)}:${p.request.flagKind}`],
    shows: async (p) => {
      const posts = await read<Rec[]>('get_tally_post', { request: { entityType: p.request.entityType, entityId: p.request.entityId } });
      return posts.some((x) => x.flagKind === p.request.flagKind && ['SUCCESS', 'EXISTS', 'MATCHED'].includes(String(x.status)));
    },
  },
  tally_revert_reconciliation: {
    things: (p) => [`tally:${kindName(String(p.request.entityType))}:${String(p.request.entityId)}:${String(p.request.flagKind)}`],
    shows: async (p) => {
      const posts = await read<Rec[]>('get_tally_post', { request: { entityType: p.request.entityType, entityId: p.request.entityId } });
      return posts.some((x) => x.flagKind === p.request.flagKind && ['REVERTED', 'MATCHED_REVERTED'].includes(String(x.status)));
    },
  },
  // A receipt already checked is skipped, so one receipt now checked with the fields proposed for it
  // shows that the match ran (the rest may have been skipped).
  confirm_tally_match: {
    things: (p) => [`tally-match:${String(p.request.year)}`],
    shows: async (p) => {
      const rows = p.request.rows as Rec[];
      if (rows.length === 0) return true;
      const now = await Promise.all(rows.map((r) => recordNow('BANK_RECEIPT', r.entityId)));
      return rows.some((r, i) => isFlagSet(now[i]?.bankEntry) && holds(now[i], (r.proposedFields ?? {}) as Rec));
    },
  },

  // Undo and redo in all their forms act on one history, on whichever entry is latest when the
  // server runs them: the changes each would act on are named just before it goes out (the head
  // of the user's list with its batch, the record's latest change, the batch's entries), and it
  // shows as those changes undone (standing again).
  ...(undoRules('undo') as Pick<WriteRules, 'undo_last_action' | 'undo_action' | 'undo_batch'>),
  ...(undoRules('redo') as Pick<WriteRules, 'redo_last_action' | 'redo_action' | 'redo_batch'>),

  save_page_config: { things: (p) => [`page-config:${p.tableId}`], shows: async (p) => holds(await read('get_page_config', { tableId: p.tableId }), p.request as unknown as Rec), again: UPDATE_AGAIN },
  save_table_preferences: {
    things: (p) => [`table-preferences:${p.tableId}`],
    shows: async (p) => holds(await read('get_table_preferences', { tableId: p.tableId }), p.request as unknown as Rec),
    again: UPDATE_AGAIN,
  },
  // The value is listed once learned; a value learned before is only counted up, which no read tells.
  record_field_memory: {
    things: (p) => [`field-memory:new:${JSON.stringify(canonical(p.request))}`],
    shows: async (p) => {
      const { tableId, columnId, linkedColumnId, linkedValue, value } = p.request;
      const list = await read<Rec[]>('get_field_memory', { tableId, columnId, ...(linkedColumnId && linkedValue ? { linkedColumnId, linkedValue } : {}) });
      return list.some((m) => learned(m.value) === learned(value));
    },
  },
  update_field_memory: { things: (p) => [`field-memory:${String(p.id)}`], shows: async (p) => String((await memoryNow(p.id))?.value ?? '') === String(p.request.value).trim(), again: UPDATE_AGAIN },
  delete_field_memory: { things: (p) => [`field-memory:${String(p.id)}`], shows: async (p) => (await memoryNow(p.id)) === null },
  save_app_setting: {
    things: (p) => [`setting:${p.key}`],
    shows: async (p) => (await read<{ value?: unknown } | null>('get_app_setting', { key: p.key }))?.value === p.request.value,
    again: UPDATE_AGAIN,
  },

  save_backup_settings: {
    things: () => ['backup-settings'],
    shows: async (p) => holds(await read('get_backup_settings'), pick(p.request as unknown as Rec, BACKUP_FIELDS)),
    again: UPDATE_AGAIN,
  },
  // The lines there as it went out are gone (lines written since, by a run, prove nothing); a log
  // that was empty already shows no clear.
  clear_backup_logs: {
    things: () => ['backup-logs'],
    mark: backupLines,
    shows: async (_p, before: string[]) => before.length > 0 && !(await backupLines()).some((line) => before.includes(line)),
  },
  // A run and a connection test each write the backup log as they start: a line not there before.
  run_backup_now: { things: () => ['backup-run'], mark: backupLines, shows: backupLineSince },
  test_backup_connection: { things: () => ['backup-settings', 'backup-run'], mark: backupLines, shows: backupLineSince },
  create_master_data: {
    things: (p) => [`master-data:new:${JSON.stringify(canonical(p.request))}`],
    shows: async (p) => (await read<Rec[]>('get_master_data')).some((e) => holds(e, p.request)),
  },
  update_master_data: {
    things: (p) => [`master-data:${String(p.id)}`],
    shows: async (p) => holds((await read<Rec[]>('get_master_data')).find((e) => sameId(e.id, p.id)) ?? null, p.request),
    again: UPDATE_AGAIN,
  },
  delete_master_data: { things: (p) => [`master-data:${String(p.id)}`], shows: async (p) => !(await listed('get_master_data', p.id)) },
  create_reminder_config: {
    things: (p) => [`reminder-name:${String((p.request as Rec).name ?? '').trim().toLowerCase()}`],
    shows: async (p) => {
      const { name, tableId, message } = p.request as Rec;
      return (await read<Rec[]>('get_reminder_configs')).some((c) => holds(c, { name, tableId, message }));
    },
  },
  update_reminder_config: {
    things: (p) => [`reminder:${String(p.id)}`],
    shows: async (p) => holds((await read<Rec[]>('get_reminder_configs')).find((c) => sameId(c.id, p.id)) ?? null, p.request as Rec),
    again: UPDATE_AGAIN,
  },
  delete_reminder_config: { things: (p) => [`reminder:${String(p.id)}`], shows: async (p) => !(await listed('get_reminder_configs', p.id)) },
  // A test logs its check: a rule's log line not there before.
  test_reminder_config: {
    things: (p) => [`reminder:${String(p.id)}:test`],
    mark: (p) => reminderLines(p.id),
    shows: async (p, before: string[]) => (await reminderLines(p.id)).some((id) => !before.includes(id)),
  },
} satisfies WriteRules;

export const ruleOf = (command: string): WriteRule<CommandName> | undefined => (WRITE_RULES as WriteRules)[command as CommandName] as WriteRule<CommandName> | undefined;
