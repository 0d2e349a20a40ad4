// The server's WebSocket commands: each name with the params the layer sends (client_id is added
// by the transport) and the result it hands back. A result typed unknown is one no page reads.
import type { MaybeJsonText } from '../ws-client';
import type { ActivityPage, ActivityQuery, AuditLogEntry, LastActionResult, UndoableActions } from './types/audit';
import type {
  BackupLogEntry,
  BackupRequest,
  BackupSettings,
  BackupStatus,
  ReminderConfig,
  ReminderLog,
  ReminderRequest,
  ReminderTestResult,
  UpdateInfo,
} from './types/admin';
import type { Id } from './types/common';
import type { DocumentConfig, DocumentConfigRequest, DocumentMeta, MobileUploadFile, MobileUploadSession, RecentDocument } from './types/documents';
import type { BankDailyDeposit, BankPayment, BankReceipt, RecordKind, RecordRequest } from './types/records';
import type { AppSetting, FieldMemory, FieldMemoryEntry, FieldMemoryRequest, PageConfig, TableLayout, TablePreferences } from './types/settings';
import type {
  AutoAddPreview,
  AutoAddResult,
  ReconciliationConfirmation,
  ReconciliationMatch,
  ReconciliationPreview,
  ReconciliationRow,
  StatementImport,
  StatementImportDeletePreview,
  StatementImportDeleteResult,
  StatementImportMeta,
  StatementImportPreview,
  StatementImportResult,
  StatementLineInput,
} from './types/statements';
import type {
  LedgerFilter,
  TallyLedgerEntry,
  TallyMatchPreview,
  TallyMatchRequest,
  TallyMatchResult,
  TallyPostRecord,
  TallyPostRequest,
  TallyPostResult,
  TallySettings,
  TallySyncStatus,
  TallyTestResult,
  TallyVoucherPreview,
} from './types/tally';
import type { ActionItem, NewAdmin, NewUser, PendingNotification, SavedShortcut, SignedInUser, User, UserPermission } from './types/users';

type None = Record<string, never>;
type C<P, R> = { params: P; result: R };
type Year = { year?: number };
type NullableYear = { year: number | null };
type ById = { id: Id };
type ByIds = { ids: Id[] };
type Entity = { entityType: string; entityId: Id };
type RecordCommands<T extends BankPayment | BankReceipt | BankDailyDeposit, Get extends string, Kind extends string, Plural extends string> = {
  [K in Get]: C<Year, T[]>;
} & { [K in `create_${Kind}`]: C<{ request: RecordRequest<T> }, T> } & {
  [K in `update_${Kind}`]: C<ById & { request: RecordRequest<T> }, T>;
} & { [K in `delete_${Kind}`]: C<ById, unknown> } & { [K in `delete_${Plural}_batch`]: C<ByIds, unknown> };

export interface UserCommands {
  check_admin: C<None, boolean>;
  setup_admin: C<Partial<NewAdmin> | Record<string, unknown>, User>;
  login: C<{ pin: string }, SignedInUser>;
  logout: C<{ session_token: string | null }, unknown>;
  get_current_user: C<None, User | null>;
  get_users: C<None, User[]>;
  create_user: C<{ request: NewUser }, User>;
  update_user: C<ById & { request: Partial<NewUser> }, unknown>;
  delete_user: C<ById, unknown>;
  save_user_permissions: C<{ request: { userId: Id; permissions: UserPermission[] } }, unknown>;
  can_user_delete_record: C<{ tableId: string }, boolean>;
  get_user_shortcuts: C<None, SavedShortcut[]>;
  save_user_shortcuts: C<{ request: { shortcuts: SavedShortcut[] } }, unknown>;
  get_pending_notifications: C<{ limit: number | null }, PendingNotification[]>;
  mark_notifications_read: C<ByIds, unknown>;
  get_action_items: C<{ limit: number | null }, ActionItem[]>;
  clear_action_items: C<ByIds, unknown>;
}

export type BankRecordCommands = RecordCommands<BankPayment, 'get_bank_payments', 'bank_payment', 'bank_payments'> &
  RecordCommands<BankReceipt, 'get_bank_receipts', 'bank_receipt', 'bank_receipts'> &
  RecordCommands<BankDailyDeposit, 'get_bank_daily_deposits', 'bank_daily_deposit', 'bank_daily_deposits'> & {
    get_next_slno: C<{ entityType: RecordKind | string } & Year, number | string>;
    check_unique_value: C<{ entityType: RecordKind | string; field: string; value: unknown; year?: number; excludeId: Id | null }, boolean>;
  };

export interface DocumentCommands {
  attach_document_to_record: C<{ entityType: string; id: Id; filePath: string; documentType?: string; batchId?: string }, unknown>;
  delete_attachment: C<{ entityType: string; id: Id; filePath: string; batchId?: string }, unknown>;
  replace_document: C<{ entityType: string; id: Id; oldFilePath: string; newFilePath: string; documentType?: string; batchId?: string }, unknown>;
  get_suggested_documents: C<{ partyKey: string; docType?: string; limit: number | null }, unknown>;
  get_recent_documents: C<{ entityType?: string; limit: number | null }, RecentDocument[]>;
  get_record_documents: C<Entity, unknown>;
  get_documents_by_paths: C<{ paths: string[] }, DocumentMeta[]>;
  get_document_configs: C<{ mainType: string }, DocumentConfig[]>;
  save_document_config: C<{ mainType: string; documentType: string; request: DocumentConfigRequest }, unknown>;
  upload_file: C<{ fileName: string; fileData: number[]; uploadKey?: string }, string>;
  create_mobile_upload_session: C<{ mainType: string; subType?: string; recordId?: Id }, MobileUploadSession>;
  get_mobile_upload_session: C<{ sessionId: string }, unknown>;
  get_mobile_upload_files: C<{ sessionId: string }, MobileUploadFile[]>;
  delete_mobile_upload_file: C<{ fileId: Id; sessionId: string }, unknown>;
  cancel_mobile_upload_session: C<{ sessionId: string }, unknown>;
  complete_mobile_upload: C<{ sessionId: string; fileNames?: string[] }, unknown>;
}

export interface ReconciliationCommands {
  get_bank_statements: C<NullableYear, ReconciliationRow[]>;
  get_statement_imports: C<None, StatementImport[]>;
  // A statement's lines and its file's bytes may go as JSON text already written off the page's thread.
  preview_bank_statement_import: C<{ rows: MaybeJsonText<StatementLineInput[]> }, StatementImportPreview>;
  import_bank_statement: C<
    { rows: MaybeJsonText<StatementLineInput[]>; sourceFile: string; fileData: MaybeJsonText<number[]>; meta: StatementImportMeta },
    StatementImportResult
  >;
  preview_delete_statement_import: C<{ importBatchId: string }, StatementImportDeletePreview>;
  delete_statement_import: C<{ importBatchId: string; force: boolean | null }, StatementImportDeleteResult>;
  preview_reconciliation: C<NullableYear, ReconciliationPreview>;
  confirm_reconciliation: C<{ matches: ReconciliationMatch[] }, ReconciliationConfirmation>;
  get_reco_entry: C<Entity, BankPayment | BankReceipt | BankDailyDeposit>;
  preview_auto_add: C<{ entityType: string } & NullableYear, AutoAddPreview>;
  confirm_auto_add: C<{ adds?: unknown[]; ignoredStatementIds?: Id[]; unignoredStatementIds?: Id[] }, AutoAddResult>;
}

export interface TallyCommands {
  get_tally_settings: C<None, TallySettings>;
  save_tally_settings: C<{ request: TallySettings }, unknown>;
  test_tally_connection: C<None, TallyTestResult>;
  start_tally_ledger_sync: C<None, TallySyncStatus>;
  get_tally_sync_status: C<None, TallySyncStatus>;
  list_tally_ledgers: C<{ filter?: LedgerFilter | string }, TallyLedgerEntry[]>;
  tally_preview_post: C<{ request: TallyPostRequest }, TallyVoucherPreview>;
  tally_post: C<{ request: TallyPostRequest }, TallyPostResult>;
  tally_revert_reconciliation: C<{ request: Partial<TallyPostRequest> & { confirm: true } }, TallyPostResult>;
  get_tally_post: C<{ request: Entity }, TallyPostRecord[]>;
  preview_tally_match: C<{ request: Year }, TallyMatchPreview>;
  confirm_tally_match: C<{ request: TallyMatchRequest }, TallyMatchResult>;
}

export interface AuditCommands {
  get_audit_logs: C<Entity, AuditLogEntry[]>;
  get_recent_activities: C<ActivityQuery, ActivityPage>;
  get_undoable_actions: C<ActivityQuery, UndoableActions>;
  undo_last_action: C<{ userId: Id | null }, LastActionResult>;
  redo_last_action: C<{ userId: Id | null }, LastActionResult>;
  undo_action: C<Entity, unknown>;
  redo_action: C<Entity, unknown>;
  undo_batch: C<{ batchId: string }, Record<string, unknown> | null>;
  redo_batch: C<{ batchId: string }, Record<string, unknown> | null>;
}

export interface SettingsCommands {
  get_page_config: C<{ tableId: string }, PageConfig | null>;
  save_page_config: C<{ tableId: string; request: PageConfig }, unknown>;
  get_table_preferences: C<{ tableId: string }, TablePreferences | null>;
  save_table_preferences: C<{ tableId: string; request: { settings: TableLayout; columnTypes?: Record<string, unknown> } }, unknown>;
  record_field_memory: C<{ request: FieldMemoryRequest }, FieldMemoryEntry>;
  get_field_memory: C<{ tableId: string; columnId: string; linkedColumnId?: string; linkedValue?: string }, FieldMemoryEntry[]>;
  get_all_field_memories: C<None, FieldMemory[]>;
  update_field_memory: C<ById & { request: { value: string } }, FieldMemory>;
  delete_field_memory: C<ById, unknown>;
  get_app_setting: C<{ key: string }, AppSetting | null>;
  save_app_setting: C<{ key: string; request: { value: string } }, unknown>;
}

export interface AdminCommands {
  get_backup_settings: C<None, BackupSettings | null>;
  save_backup_settings: C<{ request: BackupRequest }, unknown>;
  get_backup_status: C<None, BackupStatus>;
  get_backup_logs: C<{ limit: number | null }, BackupLogEntry[]>;
  clear_backup_logs: C<None, unknown>;
  run_backup_now: C<{ request?: BackupRequest }, unknown>;
  test_backup_connection: C<{ request?: BackupRequest }, unknown>;
  get_update_info: C<{ platform: string; currentVersion: string }, UpdateInfo>;
  get_master_data: C<None, unknown>;
  create_master_data: C<{ request: Record<string, unknown> }, unknown>;
  update_master_data: C<ById & { request: Record<string, unknown> }, unknown>;
  delete_master_data: C<ById, unknown>;
  get_reminder_configs: C<None, ReminderConfig[]>;
  get_reminder_config: C<ById, unknown>;
  create_reminder_config: C<{ request: ReminderRequest }, unknown>;
  update_reminder_config: C<ById & { request: ReminderRequest }, unknown>;
  delete_reminder_config: C<ById, unknown>;
  get_reminder_logs: C<{ config_id: Id; limit: number }, ReminderLog[]>;
  test_reminder_config: C<ById, ReminderTestResult>;
}

export type Commands = UserCommands &
  BankRecordCommands &
  DocumentCommands &
  ReconciliationCommands &
  TallyCommands &
  AuditCommands &
  SettingsCommands &
  AdminCommands;

export type CommandName = keyof Commands;
