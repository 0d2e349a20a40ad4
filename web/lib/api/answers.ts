// The checks answers pass at the edge, by command: the shapes pages build on (lists, the
// signed-in user, settings, previews). Fields the server may leave out stay optional and
// fields it adds pass through; commands whose answers no page reads have no check.
import { z } from 'zod';

import type { CommandName } from './commands';
import * as admin from './schemas/admin';
import * as audit from './schemas/audit';
import * as docs from './schemas/documents';
import { recordListSchema, recordSchema } from './schemas/records';
import * as settings from './schemas/settings';
import * as st from './schemas/statements';
import * as tally from './schemas/tally';
import * as users from './schemas/users';

const list = <T extends z.ZodType>(item: T) => z.array(item);

export const ANSWERS: { readonly [K in CommandName]?: z.ZodType } = {
  check_admin: z.boolean(),
  setup_admin: users.userSchema,
  login: users.signedInSchema,
  get_current_user: users.userSchema.nullable(),
  get_users: list(users.userSchema),
  create_user: users.userSchema,
  can_user_delete_record: z.boolean(),
  get_user_shortcuts: list(users.shortcutSchema),
  get_pending_notifications: list(users.notificationSchema),
  get_action_items: list(users.actionItemSchema),

  get_bank_payments: recordListSchema,
  create_bank_payment: recordSchema,
  update_bank_payment: recordSchema,
  get_bank_receipts: recordListSchema,
  create_bank_receipt: recordSchema,
  update_bank_receipt: recordSchema,
  get_bank_daily_deposits: recordListSchema,
  create_bank_daily_deposit: recordSchema,
  update_bank_daily_deposit: recordSchema,
  get_next_slno: z.union([z.number(), z.string()]),
  check_unique_value: z.boolean(),

  get_recent_documents: list(docs.recentDocumentSchema),
  get_documents_by_paths: list(docs.documentMetaSchema),
  get_document_configs: list(docs.documentConfigSchema),
  upload_file: z.string(),
  create_mobile_upload_session: docs.mobileSessionSchema,
  get_mobile_upload_files: list(docs.mobileFileSchema),

  get_bank_statements: list(st.reconciliationRowSchema),
  get_statement_imports: list(st.statementImportSchema),
  preview_bank_statement_import: st.importPreviewSchema,
  import_bank_statement: st.importResultSchema,
  preview_delete_statement_import: st.deletePreviewSchema,
  delete_statement_import: st.deleteResultSchema,
  preview_reconciliation: st.reconciliationPreviewSchema,
  confirm_reconciliation: st.confirmationSchema,
  get_reco_entry: recordSchema,
  preview_auto_add: st.autoAddPreviewSchema,
  confirm_auto_add: st.autoAddResultSchema,

  get_tally_settings: tally.tallySettingsSchema,
  test_tally_connection: tally.tallyTestSchema,
  start_tally_ledger_sync: tally.syncStatusSchema,
  get_tally_sync_status: tally.syncStatusSchema,
  list_tally_ledgers: list(tally.ledgerSchema),
  tally_preview_post: tally.voucherPreviewSchema,
  tally_post: tally.postResultSchema,
  tally_revert_reconciliation: tally.postResultSchema,
  get_tally_post: list(tally.postRecordSchema),
  preview_tally_match: tally.matchPreviewSchema,
  confirm_tally_match: tally.matchResultSchema,

  get_audit_logs: audit.auditListSchema,
  get_recent_activities: audit.activityPageSchema,
  get_undoable_actions: audit.undoableSchema,
  undo_last_action: audit.lastActionSchema,
  redo_last_action: audit.lastActionSchema,
  undo_batch: audit.batchOutcomeSchema,
  redo_batch: audit.batchOutcomeSchema,

  get_page_config: settings.pageConfigSchema,
  get_table_preferences: settings.tablePreferencesSchema,
  record_field_memory: settings.fieldMemorySchema,
  get_field_memory: list(settings.fieldMemorySchema),
  get_all_field_memories: list(settings.fieldMemorySchema),
  update_field_memory: settings.fieldMemorySchema,
  get_app_setting: settings.appSettingSchema,

  get_backup_settings: admin.backupSettingsSchema,
  get_backup_status: admin.backupStatusSchema,
  get_backup_logs: list(admin.backupLogSchema),
  get_update_info: admin.updateInfoSchema,
  get_reminder_configs: list(admin.reminderConfigSchema),
  get_reminder_logs: list(admin.reminderLogSchema),
  test_reminder_config: admin.reminderTestSchema,
};
