// The server's WebSocket commands, one function each. A key whose argument is left out is
// left out of the params (JSON drops undefined); defaults apply only to left-out arguments.
/* eslint-disable @typescript-eslint/no-explicit-any */
import { sendServerCommand as send, type Params } from './api-route';
import { AppLogger } from './logger';
import { wsClient } from './ws-client';

type Id = string | number;

export function formatError(value: unknown): string {
  return value instanceof Error ? value.message : String(value);
}

// ---- users, sign-in and shortcuts ---------------------------------------------------------

export const checkAdmin = (): Promise<any> => send('check_admin');
export const setupAdmin = (admin?: Params): Promise<any> => send('setup_admin', admin ?? {});

export async function login(pin: string): Promise<any> {
  const result = await send('login', { pin });
  wsClient.setSessionToken(result.sessionToken ?? null);
  return result;
}

export async function logout(): Promise<void> {
  try {
    await send('logout', { session_token: wsClient.currentSessionToken });
  } finally {
    wsClient.setSessionToken(null);
  }
}

export const getCurrentUser = (): Promise<any> => send('get_current_user');
export const getUsers = (): Promise<any> => send('get_users');
export const createUser = (request: unknown): Promise<any> => send('create_user', { request });
export const updateUser = (id: Id, request: unknown): Promise<any> => send('update_user', { id, request });
export const deleteUser = (id: Id): Promise<any> => send('delete_user', { id });
export const saveUserPermissions = (userId: Id, permissions: unknown): Promise<any> =>
  send('save_user_permissions', { request: { userId, permissions } });
export const canUserDeleteRecord = (tableId: string): Promise<any> => send('can_user_delete_record', { tableId });
export const getUserShortcuts = (): Promise<any> => send('get_user_shortcuts');
export const saveUserShortcuts = (shortcuts: unknown): Promise<any> => send('save_user_shortcuts', { request: { shortcuts } });

// ---- notifications and action items ------------------------------------------------------

export const getPendingNotifications = (limit: number | null = 50): Promise<any> => send('get_pending_notifications', { limit });
export const markNotificationsRead = (ids: unknown): Promise<any> => send('mark_notifications_read', { ids });
export const getActionItems = (limit: number | null = 50): Promise<any> => send('get_action_items', { limit });
export const clearActionItems = (ids: unknown): Promise<any> => send('clear_action_items', { ids });

// ---- bank records -------------------------------------------------------------------------

export const getBankPayments = (year?: number): Promise<any> => send('get_bank_payments', { year });
export const createBankPayment = (request: unknown): Promise<any> => send('create_bank_payment', { request });
export const updateBankPayment = (id: Id, request: unknown): Promise<any> => send('update_bank_payment', { id, request });
export const deleteBankPayment = (id: Id): Promise<any> => send('delete_bank_payment', { id });
export const deleteBankPaymentsBatch = (ids: unknown): Promise<any> => send('delete_bank_payments_batch', { ids });
export const getBankReceipts = (year?: number): Promise<any> => send('get_bank_receipts', { year });
export const createBankReceipt = (request: unknown): Promise<any> => send('create_bank_receipt', { request });
export const updateBankReceipt = (id: Id, request: unknown): Promise<any> => send('update_bank_receipt', { id, request });
export const deleteBankReceipt = (id: Id): Promise<any> => send('delete_bank_receipt', { id });
export const deleteBankReceiptsBatch = (ids: unknown): Promise<any> => send('delete_bank_receipts_batch', { ids });
export const getBankDailyDeposits = (year?: number): Promise<any> => send('get_bank_daily_deposits', { year });
export const createBankDailyDeposit = (request: unknown): Promise<any> => send('create_bank_daily_deposit', { request });
export const updateBankDailyDeposit = (id: Id, request: unknown): Promise<any> => send('update_bank_daily_deposit', { id, request });
export const deleteBankDailyDeposit = (id: Id): Promise<any> => send('delete_bank_daily_deposit', { id });
export const deleteBankDailyDepositsBatch = (ids: unknown): Promise<any> => send('delete_bank_daily_deposits_batch', { ids });
export const getNextSlNo = (entityType: string, year?: number): Promise<any> => send('get_next_slno', { entityType, year });
export const checkFieldUniqueness = (entityType: string, field: string, value: unknown, year?: number, excludeId?: Id | null): Promise<any> =>
  send('check_unique_value', {
    entityType,
    field,
    value,
    year,
    excludeId: excludeId === undefined || excludeId === null || excludeId === '' ? null : excludeId,
  });

// ---- documents and attachments -----------------------------------------------------------

export const attachDocumentToRecord = (entityType: string, id: Id, filePath: string, documentType?: string, batchId?: string): Promise<any> =>
  send('attach_document_to_record', { entityType, id, filePath, documentType, batchId });
export const deleteAttachment = (entityType: string, id: Id, filePath: string, batchId?: string): Promise<any> =>
  send('delete_attachment', { entityType, id, filePath, batchId });
export const replaceDocument = (entityType: string, id: Id, oldFilePath: string, newFilePath: string, documentType?: string, batchId?: string): Promise<any> =>
  send('replace_document', { entityType, id, oldFilePath, newFilePath, documentType, batchId });
export const getSuggestedDocuments = (partyKey: string, docType?: string, limit: number | null = 5): Promise<any> =>
  send('get_suggested_documents', { partyKey, docType, limit });
export const getRecentDocuments = (entityType?: string, limit: number | null = 50): Promise<any> =>
  send('get_recent_documents', { entityType, limit });
export const getRecordDocuments = (entityType: string, entityId: Id): Promise<any> => send('get_record_documents', { entityType, entityId });
export const getDocumentsByPaths = (paths: unknown): Promise<any> => send('get_documents_by_paths', { paths });
export const getDocumentConfigs = (mainType: string): Promise<any> => send('get_document_configs', { mainType });
export const saveDocumentConfig = (mainType: string, documentType: string, request: unknown): Promise<any> =>
  send('save_document_config', { mainType, documentType, request });
// "upload_file" is sent by uploadFile (server-api.ts) as the fall-back of the HTTP upload.

// ---- phone upload sessions ---------------------------------------------------------------

export const createMobileUploadSession = (mainType: string, subType?: string, recordId?: Id): Promise<any> =>
  send('create_mobile_upload_session', { mainType, subType, recordId });
export const getMobileUploadSession = (sessionId: string): Promise<any> => send('get_mobile_upload_session', { sessionId });
export const getMobileUploadFiles = (sessionId: string): Promise<any> => send('get_mobile_upload_files', { sessionId });
export const deleteMobileUploadFile = (fileId: Id): Promise<any> => send('delete_mobile_upload_file', { fileId });
export const cancelMobileUploadSession = (sessionId: string): Promise<any> => send('cancel_mobile_upload_session', { sessionId });
export const completeMobileUpload = (sessionId: string, fileNames?: string[]): Promise<any> =>
  send('complete_mobile_upload', Array.isArray(fileNames) && fileNames.length > 0 ? { sessionId, fileNames } : { sessionId });

// ---- bank statements and reconciliation --------------------------------------------------

export const getBankStatements = (year?: number | null): Promise<any> => send('get_bank_statements', { year: year ?? null });
export const getStatementImports = (): Promise<any> => send('get_statement_imports');
export const previewBankStatementImport = (rows: unknown): Promise<any> => send('preview_bank_statement_import', { rows });
export const importBankStatement = (rows: unknown, sourceFile: unknown, fileData: unknown, meta: unknown): Promise<any> =>
  send('import_bank_statement', { rows, sourceFile, fileData, meta });
export const previewDeleteStatementImport = (importBatchId: string): Promise<any> => send('preview_delete_statement_import', { importBatchId });
export const deleteStatementImport = (importBatchId: string, force: boolean | null = false): Promise<any> =>
  send('delete_statement_import', { importBatchId, force });
export const previewReconciliation = (year?: number | null): Promise<any> => send('preview_reconciliation', { year: year ?? null });
export const confirmReconciliation = (matches: unknown): Promise<any> => send('confirm_reconciliation', { matches });
export const getRecoEntry = (entityType: string, entityId: Id): Promise<any> => send('get_reco_entry', { entityType, entityId });
export const previewAutoAdd = (entityType: string, year?: number | null): Promise<any> => send('preview_auto_add', { entityType, year: year ?? null });
export const confirmAutoAdd = (selection: { adds?: unknown; ignoredStatementIds?: unknown; unignoredStatementIds?: unknown }): Promise<any> =>
  send('confirm_auto_add', {
    adds: selection?.adds,
    ignoredStatementIds: selection?.ignoredStatementIds,
    unignoredStatementIds: selection?.unignoredStatementIds,
  });

// ---- Tally --------------------------------------------------------------------------------

export const getTallySettings = (): Promise<any> => send('get_tally_settings');
export const saveTallySettings = (request: unknown): Promise<any> => send('save_tally_settings', { request });
export const testTallyConnection = (): Promise<any> => send('test_tally_connection');
export const startTallyLedgerSync = (): Promise<any> => send('start_tally_ledger_sync');
export const getTallySyncStatus = (): Promise<any> => send('get_tally_sync_status');
export const listTallyLedgers = (filter?: unknown): Promise<any> => send('list_tally_ledgers', { filter });
export const tallyPreviewPost = (request: unknown): Promise<any> => send('tally_preview_post', { request });
export const tallyPost = (request: unknown): Promise<any> => send('tally_post', { request });
export const tallyRevertReconciliation = (request: Params): Promise<any> =>
  send('tally_revert_reconciliation', { request: { ...request, confirm: true } });
export const getTallyPost = (entityType: string, entityId: Id): Promise<any> => send('get_tally_post', { request: { entityType, entityId } });
export const previewTallyMatch = (year?: number): Promise<any> => send('preview_tally_match', { request: { year } });
export const confirmTallyMatch = (request: unknown): Promise<any> => send('confirm_tally_match', { request });

// ---- audit, undo and redo ----------------------------------------------------------------

// A text diff is parsed (null when it does not parse); any other diff stays as it is.
function withParsedDiff(row: any): any {
  if (row === null || typeof row !== 'object' || typeof row.diff !== 'string') return row;
  let diff: unknown;
  try {
    diff = JSON.parse(row.diff);
  } catch {
    diff = null;
  }
  return { ...row, diff };
}

export async function getAuditLogs(entityType: string, entityId: Id): Promise<any[]> {
  const rows = await send('get_audit_logs', { entityType, entityId });
  return rows.map(withParsedDiff);
}

export async function getRecentActivities(query?: Params): Promise<any> {
  const result = await send('get_recent_activities', query ?? {});
  return { ...result, logs: result.logs.map(withParsedDiff) };
}

export async function getUndoableActions(query?: Params): Promise<any> {
  const result = await send('get_undoable_actions', query ?? {});
  return { ...result, undoable: result.undoable.map(withParsedDiff), redoable: result.redoable.map(withParsedDiff) };
}

export const undoLastAction = (userId?: Id | null): Promise<any> => send('undo_last_action', { userId: userId ?? null });
export const redoLastAction = (userId?: Id | null): Promise<any> => send('redo_last_action', { userId: userId ?? null });

export interface UndoOutcome {
  success: boolean;
  message?: string;
  [key: string]: unknown;
}

async function outcome(
  command: string,
  params: Params,
  before: string,
  failure: string,
  keepResult: boolean,
): Promise<UndoOutcome> {
  AppLogger.debug(before);
  try {
    const result = await send(command, params);
    return keepResult ? { success: true, ...(result ?? {}) } : { success: true };
  } catch (err) {
    const message = formatError(err);
    AppLogger.error(failure, { error: message });
    return { success: false, message };
  }
}

export const undoAction = (entityType: string, entityId: Id): Promise<UndoOutcome> =>
  outcome('undo_action', { entityType, entityId }, `[Audit] Undoing last action for ${entityType}:${entityId}`, `[Audit] Undo failed for ${entityType}:${entityId}`, false);
export const redoAction = (entityType: string, entityId: Id): Promise<UndoOutcome> =>
  outcome('redo_action', { entityType, entityId }, `[Audit] Redoing last action for ${entityType}:${entityId}`, `[Audit] Redo failed for ${entityType}:${entityId}`, false);
export const undoBatch = (batchId: string): Promise<UndoOutcome> =>
  outcome('undo_batch', { batchId }, `[Audit] Undoing batch: ${batchId}`, `[Audit] Batch undo failed for ${batchId}`, true);
export const redoBatch = (batchId: string): Promise<UndoOutcome> =>
  outcome('redo_batch', { batchId }, `[Audit] Redoing batch: ${batchId}`, `[Audit] Batch redo failed for ${batchId}`, true);

// ---- page, table and field-memory settings -----------------------------------------------

export const getPageConfig = (tableId: string): Promise<any> => send('get_page_config', { tableId });
export const savePageConfig = (tableId: string, request: unknown): Promise<any> => send('save_page_config', { tableId, request });
export const getTablePreferences = (tableId: string): Promise<any> => send('get_table_preferences', { tableId });
export const saveTablePreferences = (tableId: string, settings: unknown, columnTypes?: unknown): Promise<any> =>
  send('save_table_preferences', { tableId, request: { settings, columnTypes } });
export const recordFieldMemory = (request: unknown): Promise<any> => send('record_field_memory', { request });

const given = (v: unknown) => v !== undefined && v !== null && v !== '';

export const getFieldMemory = (tableId: string, columnId: string, linkedColumnId?: string | null, linkedValue?: string | null): Promise<any> =>
  send('get_field_memory', {
    tableId,
    columnId,
    ...(given(linkedColumnId) ? { linkedColumnId } : {}),
    ...(given(linkedValue) ? { linkedValue } : {}),
  });
export const getFieldMemories = (): Promise<any> => send('get_all_field_memories');
export const updateFieldMemory = (id: Id, value: unknown): Promise<any> => send('update_field_memory', { id, request: { value } });
export const deleteFieldMemory = (id: Id): Promise<any> => send('delete_field_memory', { id });

// ---- application settings, backups and updates ------------------------------------------

export const getAppSetting = (key: string): Promise<any> => send('get_app_setting', { key });
export const saveAppSetting = (key: string, value: unknown): Promise<any> => send('save_app_setting', { key, request: { value } });
export const getBackupSettings = (): Promise<any> => send('get_backup_settings');
export const saveBackupSettings = (request: unknown): Promise<any> => send('save_backup_settings', { request });
export const getBackupStatus = (): Promise<any> => send('get_backup_status');
export const getBackupLogs = (limit: number | null = 200): Promise<any> => send('get_backup_logs', { limit });
export const clearBackupLogs = (): Promise<any> => send('clear_backup_logs');

const objectOnly = (request: unknown): Params =>
  request !== null && typeof request === 'object' ? { request } : {};

export const runBackupNow = (request?: unknown): Promise<any> => send('run_backup_now', objectOnly(request));
export const testBackupConnection = (request?: unknown): Promise<any> => send('test_backup_connection', objectOnly(request));
export const getUpdateInfo = (platform: string, currentVersion: string): Promise<any> => send('get_update_info', { platform, currentVersion });

// ---- master data and reminders -----------------------------------------------------------

export const getMasterData = (): Promise<any> => send('get_master_data');
export const createMasterData = (request: unknown): Promise<any> => send('create_master_data', { request });
export const updateMasterData = (id: Id, request: unknown): Promise<any> => send('update_master_data', { id, request });
export const deleteMasterData = (id: Id): Promise<any> => send('delete_master_data', { id });
export const getReminderConfigs = (): Promise<any> => send('get_reminder_configs');
export const getReminderConfig = (id: Id): Promise<any> => send('get_reminder_config', { id });
export const createReminderConfig = (request: unknown): Promise<any> => send('create_reminder_config', { request });
export const updateReminderConfig = (id: Id, request: unknown): Promise<any> => send('update_reminder_config', { id, request });
export const deleteReminderConfig = (id: Id): Promise<any> => send('delete_reminder_config', { id });
export const getReminderLogs = (configId: Id, limit?: number | null): Promise<any> =>
  send('get_reminder_logs', { config_id: configId, limit: limit ?? 50 });
export const testReminderConfig = (id: Id): Promise<any> => send('test_reminder_config', { id });
