// Every server command of ServerApi against what the test server received: the command's
// name and its params, in order, with client_id last.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import type { TestServer } from '../../../tests/server/server.mjs';
import * as api from '../../lib/server-api';
import * as writePath from '../../lib/api/write';
import * as undoCheck from '../../lib/api/undo-precondition';
import * as heldSaves from '../../lib/api/held-saves';
import * as whenConnected from '../../lib/api/when-connected';
import * as landedOver from '../../lib/api/landed-over';
import { passUndoCheck } from '../support/undo-check-script';
import { CLIENT_ID, wsClient } from '../../lib/ws-client';
import { installBridge, startServer } from './helpers';

type Row = {
  fn: keyof typeof api;
  args: unknown[];
  command: string;
  params: Record<string, unknown>;
  result?: unknown;
  before?: (s: TestServer) => void;
};

const r = (fn: keyof typeof api, args: unknown[], command: string, params: Record<string, unknown>, extra: Partial<Row> = {}): Row => ({
  fn,
  args,
  command,
  params,
  ...extra,
});

const req = { amount: 1 };
const NAMED_X = [{ entityType: 'X', entityId: 1, changeId: 9 }];
const ROWS: Row[] = [
  r('checkAdmin', [], 'check_admin', {}),
  r('setupAdmin', [{ name: 'Ann', pin: '1234' }], 'setup_admin', { name: 'Ann', pin: '1234' }),
  r('setupAdmin', [], 'setup_admin', {}),
  r('login', ['1234'], 'login', { pin: '1234' }, { result: { name: 'Ann' } }),
  r('logout', [], 'logout', { session_token: null }),
  r('getCurrentUser', [], 'get_current_user', {}),
  r('getUsers', [], 'get_users', {}),
  r('createUser', [{ name: 'B' }], 'create_user', { request: { name: 'B' } }),
  r('updateUser', [3, { name: 'C' }], 'update_user', { id: 3, request: { name: 'C' } }),
  r('deleteUser', [3], 'delete_user', { id: 3 }),
  r('saveUserPermissions', [3, [{ tableId: 't' }]], 'save_user_permissions', { request: { userId: 3, permissions: [{ tableId: 't' }] } }),
  r('canUserDeleteRecord', ['bank-payments'], 'can_user_delete_record', { tableId: 'bank-payments' }),
  r('getUserShortcuts', [], 'get_user_shortcuts', {}),
  r('saveUserShortcuts', [[{ actionId: 'a', binding: 'b' }]], 'save_user_shortcuts', { request: { shortcuts: [{ actionId: 'a', binding: 'b' }] } }),

  r('getPendingNotifications', [], 'get_pending_notifications', { limit: 50 }),
  r('getPendingNotifications', [10], 'get_pending_notifications', { limit: 10 }),
  r('markNotificationsRead', [[1, 2]], 'mark_notifications_read', { ids: [1, 2] }),
  r('getActionItems', [], 'get_action_items', { limit: 50 }),
  r('getActionItems', [null], 'get_action_items', { limit: null }),
  r('clearActionItems', [[1]], 'clear_action_items', { ids: [1] }),

  r('getBankPayments', [], 'get_bank_payments', {}),
  r('getBankPayments', [2025], 'get_bank_payments', { year: 2025 }),
  r('createBankPayment', [req], 'create_bank_payment', { request: req }),
  r('updateBankPayment', [1, req], 'update_bank_payment', { id: 1, request: req }),
  r('deleteBankPayment', [1], 'delete_bank_payment', { id: 1 }),
  r('deleteBankPaymentsBatch', [[1, 2]], 'delete_bank_payments_batch', { ids: [1, 2] }),
  r('getBankReceipts', [2025], 'get_bank_receipts', { year: 2025 }),
  r('createBankReceipt', [req], 'create_bank_receipt', { request: req }),
  r('updateBankReceipt', [1, req], 'update_bank_receipt', { id: 1, request: req }),
  r('deleteBankReceipt', [1], 'delete_bank_receipt', { id: 1 }),
  r('deleteBankReceiptsBatch', [[1]], 'delete_bank_receipts_batch', { ids: [1] }),
  r('getBankDailyDeposits', [2025], 'get_bank_daily_deposits', { year: 2025 }),
  r('createBankDailyDeposit', [req], 'create_bank_daily_deposit', { request: req }),
  r('updateBankDailyDeposit', [1, req], 'update_bank_daily_deposit', { id: 1, request: req }),
  r('deleteBankDailyDeposit', [1], 'delete_bank_daily_deposit', { id: 1 }),
  r('deleteBankDailyDepositsBatch', [[1]], 'delete_bank_daily_deposits_batch', { ids: [1] }),
  r('getNextSlNo', ['BANK_PAYMENT', 2025], 'get_next_slno', { entityType: 'BANK_PAYMENT', year: 2025 }),
  r('checkFieldUniqueness', ['BANK_PAYMENT', 'chequeNo', '12', 2025, ''], 'check_unique_value', { entityType: 'BANK_PAYMENT', field: 'chequeNo', value: '12', year: 2025, excludeId: null }),
  r('checkFieldUniqueness', ['BANK_PAYMENT', 'chequeNo', '12', 2025, 7], 'check_unique_value', { entityType: 'BANK_PAYMENT', field: 'chequeNo', value: '12', year: 2025, excludeId: 7 }),

  r('attachDocumentToRecord', ['BANK_PAYMENT', 1, 'a.pdf', 'INVOICE', 'b1'], 'attach_document_to_record', { entityType: 'BANK_PAYMENT', id: 1, filePath: 'a.pdf', documentType: 'INVOICE', batchId: 'b1' }),
  r('deleteAttachment', ['BANK_PAYMENT', 1, 'a.pdf', 'b1'], 'delete_attachment', { entityType: 'BANK_PAYMENT', id: 1, filePath: 'a.pdf', batchId: 'b1' }),
  r('replaceDocument', ['BANK_PAYMENT', 1, 'a.pdf', 'b.pdf', 'INVOICE', 'b1'], 'replace_document', { entityType: 'BANK_PAYMENT', id: 1, oldFilePath: 'a.pdf', newFilePath: 'b.pdf', documentType: 'INVOICE', batchId: 'b1' }),
  r('getSuggestedDocuments', ['p1', 'INVOICE'], 'get_suggested_documents', { partyKey: 'p1', docType: 'INVOICE', limit: 5 }),
  r('getRecentDocuments', ['BANK_PAYMENT'], 'get_recent_documents', { entityType: 'BANK_PAYMENT', limit: 50 }),
  r('getRecordDocuments', ['BANK_PAYMENT', 1], 'get_record_documents', { entityType: 'BANK_PAYMENT', entityId: 1 }),
  r('getDocumentsByPaths', [['a.pdf']], 'get_documents_by_paths', { paths: ['a.pdf'] }),
  r('getDocumentConfigs', ['BANK_PAYMENT'], 'get_document_configs', { mainType: 'BANK_PAYMENT' }),
  r('saveDocumentConfig', ['BANK_PAYMENT', 'INVOICE', { required: true }], 'save_document_config', { mainType: 'BANK_PAYMENT', documentType: 'INVOICE', request: { required: true } }),
  r('uploadFile', ['a.pdf', new Uint8Array([0, 7, 255])], 'upload_file', { fileName: 'a.pdf', fileData: [0, 7, 255] }, {
    result: 'stored.pdf',
    before: (s) => (s.uploadMode = { status: 404, body: '{}' }),
  }),

  r('createMobileUploadSession', ['BANK_PAYMENT', 'INVOICE', 1], 'create_mobile_upload_session', { mainType: 'BANK_PAYMENT', subType: 'INVOICE', recordId: 1 }),
  r('getMobileUploadSession', ['s1'], 'get_mobile_upload_session', { sessionId: 's1' }),
  r('getMobileUploadFiles', ['s1'], 'get_mobile_upload_files', { sessionId: 's1' }),
  r('deleteMobileUploadFile', [5, 'abc'], 'delete_mobile_upload_file', { fileId: 5, sessionId: 'abc' }),
  r('cancelMobileUploadSession', ['s1'], 'cancel_mobile_upload_session', { sessionId: 's1' }),
  r('completeMobileUpload', ['s1', ['a.pdf']], 'complete_mobile_upload', { sessionId: 's1', fileNames: ['a.pdf'] }),
  r('completeMobileUpload', ['s1', []], 'complete_mobile_upload', { sessionId: 's1' }),

  r('getBankStatements', [], 'get_bank_statements', { year: null }),
  r('getBankStatements', [2025], 'get_bank_statements', { year: 2025 }),
  r('getStatementImports', [], 'get_statement_imports', {}),
  r('previewBankStatementImport', [[{ a: 1 }]], 'preview_bank_statement_import', { rows: [{ a: 1 }] }),
  r('importBankStatement', [[{ a: 1 }], 'st.xlsx', [1, 2], { account: 'x' }], 'import_bank_statement', { rows: [{ a: 1 }], sourceFile: 'st.xlsx', fileData: [1, 2], meta: { account: 'x' } }),
  r('previewDeleteStatementImport', ['b1'], 'preview_delete_statement_import', { importBatchId: 'b1' }),
  r('deleteStatementImport', ['b1'], 'delete_statement_import', { importBatchId: 'b1', force: false }),
  r('deleteStatementImport', ['b1', true], 'delete_statement_import', { importBatchId: 'b1', force: true }),
  r('previewReconciliation', [], 'preview_reconciliation', { year: null }),
  r('confirmReconciliation', [[{ s: 1 }]], 'confirm_reconciliation', { matches: [{ s: 1 }] }),
  r('getRecoEntry', ['BANK_PAYMENT', 1], 'get_reco_entry', { entityType: 'BANK_PAYMENT', entityId: 1 }),
  r('previewAutoAdd', ['BANK_PAYMENT', null], 'preview_auto_add', { entityType: 'BANK_PAYMENT', year: null }),
  r('confirmAutoAdd', [{ extra: 1, unignoredStatementIds: [3], adds: [1], ignoredStatementIds: [2] }], 'confirm_auto_add', { adds: [1], ignoredStatementIds: [2], unignoredStatementIds: [3] }),

  r('getTallySettings', [], 'get_tally_settings', {}),
  r('saveTallySettings', [{ host: 'h' }], 'save_tally_settings', { request: { host: 'h' } }),
  r('testTallyConnection', [], 'test_tally_connection', {}),
  r('startTallyLedgerSync', [], 'start_tally_ledger_sync', {}),
  r('getTallySyncStatus', [], 'get_tally_sync_status', {}),
  r('listTallyLedgers', ['cash'], 'list_tally_ledgers', { filter: 'cash' }),
  r('tallyPreviewPost', [req], 'tally_preview_post', { request: req }),
  r('tallyPost', [req], 'tally_post', { request: req }),
  r('tallyRevertReconciliation', [{ confirm: false, entityType: 'X' }], 'tally_revert_reconciliation', { request: { confirm: true, entityType: 'X' } }),
  r('getTallyPost', ['X', 1], 'get_tally_post', { request: { entityType: 'X', entityId: 1 } }),
  r('previewTallyMatch', [2025], 'preview_tally_match', { request: { year: 2025 } }),
  r('confirmTallyMatch', [req], 'confirm_tally_match', { request: req }),

  r('getAuditLogs', ['X', 1], 'get_audit_logs', { entityType: 'X', entityId: 1 }, { result: [] }),
  r('getRecentActivities', [{ year: 2025, limit: 30, offset: 0 }], 'get_recent_activities', { year: 2025, limit: 30, offset: 0 }, { result: { logs: [] } }),
  r('getUndoableActions', [{ limit: 5 }], 'get_undoable_actions', { limit: 5 }, { result: { undoable: [], redoable: [] } }),
  r('undoLastAction', [], 'undo_last_action', { userId: null }, { before: (s) => void passUndoCheck(s, 'undo_last_action', { entityType: 'X' }) }),
  r('undoLastAction', [3], 'undo_last_action', { userId: 3 }, { before: (s) => void passUndoCheck(s, 'undo_last_action', { entityType: 'X' }) }),
  r('redoLastAction', [null], 'redo_last_action', { userId: null }, { before: (s) => void passUndoCheck(s, 'redo_last_action', { entityType: 'X' }) }),
  // An undo or redo names the change its view showed; the check's reads are scripted to pass.
  r('undoAction', ['X', 1, NAMED_X], 'undo_action', { entityType: 'X', entityId: 1 }, { before: (s) => void passUndoCheck(s, 'undo_action', { entityType: 'X' }) }),
  r('redoAction', ['X', 1, NAMED_X], 'redo_action', { entityType: 'X', entityId: 1 }, { before: (s) => void passUndoCheck(s, 'redo_action', { entityType: 'X' }) }),
  r('undoBatch', ['b1', NAMED_X], 'undo_batch', { batchId: 'b1' }, { before: (s) => void passUndoCheck(s, 'undo_batch', { entityType: 'X', batchId: 'b1' }) }),
  r('redoBatch', ['b1', NAMED_X], 'redo_batch', { batchId: 'b1' }, { before: (s) => void passUndoCheck(s, 'redo_batch', { entityType: 'X', batchId: 'b1' }) }),

  r('getPageConfig', ['t'], 'get_page_config', { tableId: 't' }),
  r('savePageConfig', ['t', { c: 1 }], 'save_page_config', { tableId: 't', request: { c: 1 } }),
  r('getTablePreferences', ['t'], 'get_table_preferences', { tableId: 't' }),
  r('saveTablePreferences', ['t', { s: 1 }, { c: 'n' }], 'save_table_preferences', { tableId: 't', request: { settings: { s: 1 }, columnTypes: { c: 'n' } } }),
  r('recordFieldMemory', [{ v: 1 }], 'record_field_memory', { request: { v: 1 } }),
  r('getFieldMemory', ['t', 'c', 'l', 'v'], 'get_field_memory', { tableId: 't', columnId: 'c', linkedColumnId: 'l', linkedValue: 'v' }),
  r('getFieldMemory', ['t', 'c', 'l', ''], 'get_field_memory', { tableId: 't', columnId: 'c', linkedColumnId: 'l' }),
  r('getFieldMemories', [], 'get_all_field_memories', {}),
  r('updateFieldMemory', [1, 'x'], 'update_field_memory', { id: 1, request: { value: 'x' } }),
  r('deleteFieldMemory', [1], 'delete_field_memory', { id: 1 }),

  r('getAppSetting', ['dateFormat'], 'get_app_setting', { key: 'dateFormat' }),
  r('saveAppSetting', ['maxSalesCashDateDays', '7'], 'save_app_setting', { key: 'maxSalesCashDateDays', request: { value: '7' } }),
  r('getBackupSettings', [], 'get_backup_settings', {}),
  r('saveBackupSettings', [{ a: 1 }], 'save_backup_settings', { request: { a: 1 } }),
  r('getBackupStatus', [], 'get_backup_status', {}),
  r('getBackupLogs', [], 'get_backup_logs', { limit: 200 }),
  r('clearBackupLogs', [], 'clear_backup_logs', {}),
  r('runBackupNow', [], 'run_backup_now', {}),
  r('runBackupNow', [{ full: true }], 'run_backup_now', { request: { full: true } }),
  r('testBackupConnection', [], 'test_backup_connection', {}),
  r('getUpdateInfo', ['linux', '3.2.8'], 'get_update_info', { platform: 'linux', currentVersion: '3.2.8' }),

  r('getMasterData', [], 'get_master_data', {}),
  r('createMasterData', [req], 'create_master_data', { request: req }),
  r('updateMasterData', [1, req], 'update_master_data', { id: 1, request: req }),
  r('deleteMasterData', [1], 'delete_master_data', { id: 1 }),
  r('getReminderConfigs', [], 'get_reminder_configs', {}),
  r('getReminderConfig', [1], 'get_reminder_config', { id: 1 }),
  r('createReminderConfig', [req], 'create_reminder_config', { request: req }),
  r('updateReminderConfig', [1, req], 'update_reminder_config', { id: 1, request: req }),
  r('deleteReminderConfig', [1], 'delete_reminder_config', { id: 1 }),
  r('getReminderLogs', [4], 'get_reminder_logs', { config_id: 4, limit: 50 }),
  r('getReminderLogs', [4, null], 'get_reminder_logs', { config_id: 4, limit: 50 }),
  r('testReminderConfig', [1], 'test_reminder_config', { id: 1 }),

  r('getRequiredFields', ['BANK_PAYMENT'], 'get_app_setting', { key: 'requiredFields:BANK_PAYMENT' }),
  r('saveRequiredFields', ['BANK_PAYMENT', { a: true }], 'save_app_setting', { key: 'requiredFields:BANK_PAYMENT', request: { value: '{"a":true}' } }),
];

// Answers of the shape each checked command promises, the least that passes; the rows ask
// nothing of the answer otherwise. Commands not named here take null.
const list: unknown[] = [];
const user = { id: 1, name: 'Ann', role: 'ADMIN' };
const SHAPED: Record<string, unknown> = {
  check_admin: true,
  setup_admin: user,
  create_user: user,
  get_users: list,
  can_user_delete_record: true,
  get_user_shortcuts: list,
  get_pending_notifications: list,
  get_action_items: list,
  get_bank_payments: list,
  get_bank_receipts: list,
  get_bank_daily_deposits: list,
  create_bank_payment: { id: 1 },
  update_bank_payment: { id: 1 },
  create_bank_receipt: { id: 1 },
  update_bank_receipt: { id: 1 },
  create_bank_daily_deposit: { id: 1 },
  update_bank_daily_deposit: { id: 1 },
  get_next_slno: 1,
  check_unique_value: true,
  get_recent_documents: list,
  get_documents_by_paths: list,
  get_document_configs: list,
  create_mobile_upload_session: { id: 's1' },
  get_mobile_upload_files: list,
  get_bank_statements: list,
  get_statement_imports: list,
  preview_bank_statement_import: { duplicates: [] },
  import_bank_statement: { added: [] },
  preview_delete_statement_import: { unlinks: [] },
  delete_statement_import: { deleted: 0 },
  preview_reconciliation: { auto: [], conflicts: [], pending: [], ignorable: [] },
  confirm_reconciliation: { confirmed: [] },
  get_reco_entry: { id: 1 },
  preview_auto_add: { add: [], ignored: [], skipped: [] },
  confirm_auto_add: { added: [] },
  get_tally_settings: { enabled: false },
  test_tally_connection: {},
  start_tally_ledger_sync: {},
  get_tally_sync_status: {},
  list_tally_ledgers: list,
  tally_preview_post: { lines: [] },
  tally_post: { status: 'SUCCESS' },
  tally_revert_reconciliation: { status: 'REVERTED' },
  get_tally_post: list,
  preview_tally_match: { matched: [], notFound: [], skipped: [] },
  confirm_tally_match: { results: [], updatedRows: [] },
  undo_last_action: {},
  redo_last_action: {},
  record_field_memory: { id: 1, value: 'x' },
  get_field_memory: list,
  get_all_field_memories: list,
  update_field_memory: { id: 1, value: 'x' },
  get_backup_status: {},
  get_backup_logs: list,
  get_update_info: { update_available: false },
  get_reminder_configs: list,
  get_reminder_logs: list,
  test_reminder_config: {},
};

const NATIVE_AND_LOCAL = ['getAppConfig', 'saveAppConfig', 'getServerPort', 'getLocalIp', 'setServerUrl', 'getServerConnectionStatus', 'readFileBytes', 'getFileUrl', 'formatError', 'getMobileServerUrl', 'generateMobileUploadUrl',
  'getUpdaterInfo', 'downloadUpdate', 'launchInstaller', 'onDownloadProgress', 'isNotificationPermissionGranted', 'showOsNotification',
  'isWriteBusy', 'isWriteUnknown', 'settleWrite', 'whenReadSettles'];
const SHARED_SETTINGS = new Set(['getRequiredFields', 'saveRequiredFields']);
// The write path's own helpers, by which the pages follow a write: they send nothing themselves.
// What the façade passes on from the write path sends no command of its own.
// The write path's own helpers, and the connection state its held saves wait on, send nothing of their own.
const WRITE_PATH = [...Object.keys(writePath), ...Object.keys(undoCheck), ...Object.keys(heldSaves), ...Object.keys(whenConnected), ...Object.keys(landedOver)];

let server: TestServer;

beforeAll(async () => {
  installBridge();
  server = await startServer();
  server.enforceAccess = false;
  await wsClient.connect(server.wsUrl);
});

afterAll(async () => {
  wsClient.disconnect();
  await server.close();
});

beforeEach(() => {
  wsClient.setSessionToken(null);
  server.uploadMode = null;
});

describe('command catalogue', () => {
  it.each(ROWS.map((row) => [`${row.fn}(${row.args.map((a) => JSON.stringify(a ?? null)).join(', ')})`, row]))(
    '%s',
    async (_name, row) => {
      const r = row as Row;
      r.before?.(server);
      server.script(r.command, { result: r.result ?? SHAPED[r.command] ?? null }, { times: 1 });
      const before = server.received().length;
      await (api[r.fn] as (...a: unknown[]) => Promise<unknown>)(...r.args);
      // A write may first read what its trace is told apart from (the write path's mark): that read is the path's, not the function's.
      const all = server.received().slice(before);
      const sent = writePath.COMMAND_ACCESS[r.command as keyof typeof writePath.COMMAND_ACCESS] === 'write' ? all.filter((x) => writePath.COMMAND_ACCESS[x.command as keyof typeof writePath.COMMAND_ACCESS] !== 'read') : all;
      expect(sent.map((x) => x.command)).toEqual([r.command]);
      expect(JSON.stringify(sent[0].params)).toBe(JSON.stringify({ ...r.params, client_id: CLIENT_ID }));
    },
  );

  it('covers every function that sends a server command, each command sent by one function', () => {
    const exported = Object.entries(api).filter(([k, v]) => typeof v === 'function' && !WRITE_PATH.includes(k)).map(([k]) => k);
    expect(exported.length).toBe(131);
    expect(Object.keys(api)).toContain('CLIENT_ID');
    const sending = new Set(ROWS.map((row) => row.fn));
    expect([...sending].sort()).toEqual(exported.filter((f) => !NATIVE_AND_LOCAL.includes(f)).sort());

    const commandsByFn = new Map<string, Set<string>>();
    const fnsByCommand = new Map<string, Set<string>>();
    for (const row of ROWS) {
      if (!commandsByFn.has(row.fn)) commandsByFn.set(row.fn, new Set());
      commandsByFn.get(row.fn)!.add(row.command);
      if (SHARED_SETTINGS.has(row.fn)) continue;
      if (!fnsByCommand.has(row.command)) fnsByCommand.set(row.command, new Set());
      fnsByCommand.get(row.command)!.add(row.fn);
    }
    for (const [fn, cmds] of commandsByFn) expect([fn, cmds.size]).toEqual([fn, 1]);
    for (const [cmd, fns] of fnsByCommand) expect([cmd, fns.size]).toEqual([cmd, 1]);
    expect(fnsByCommand.size).toBe(112);
  });
});
