// Bank statements, their imports, reconciliation with the records and auto add.
import type { MaybeJsonText } from '../ws-client';
import { send } from './send';
import type { Id } from './types/common';
import type { BankRecord } from './types/records';
import type {
  AutoAddPreview,
  AutoAddResult,
  AutoAddSelection,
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

export const getBankStatements = (year?: number | null): Promise<ReconciliationRow[]> => send('get_bank_statements', { year: year ?? null });
export const getStatementImports = (): Promise<StatementImport[]> => send('get_statement_imports', {});
export const previewBankStatementImport = (rows: MaybeJsonText<StatementLineInput[]>): Promise<StatementImportPreview> =>
  send('preview_bank_statement_import', { rows });
export const importBankStatement = (
  rows: MaybeJsonText<StatementLineInput[]>,
  sourceFile: string,
  fileData: MaybeJsonText<number[]>,
  meta: StatementImportMeta,
): Promise<StatementImportResult> => send('import_bank_statement', { rows, sourceFile, fileData, meta });
export const previewDeleteStatementImport = (importBatchId: string): Promise<StatementImportDeletePreview> =>
  send('preview_delete_statement_import', { importBatchId });
export const deleteStatementImport = (importBatchId: string, force: boolean | null = false): Promise<StatementImportDeleteResult> =>
  send('delete_statement_import', { importBatchId, force });
export const previewReconciliation = (year?: number | null): Promise<ReconciliationPreview> => send('preview_reconciliation', { year: year ?? null });
export const confirmReconciliation = (matches: ReconciliationMatch[]): Promise<ReconciliationConfirmation> =>
  send('confirm_reconciliation', { matches });
export const getRecoEntry = (entityType: string, entityId: Id): Promise<BankRecord> => send('get_reco_entry', { entityType, entityId });
export const previewAutoAdd = (entityType: string, year?: number | null): Promise<AutoAddPreview> =>
  send('preview_auto_add', { entityType, year: year ?? null });
// Only the three lists are sent, whatever else the selection holds.
export const confirmAutoAdd = (selection: AutoAddSelection): Promise<AutoAddResult> =>
  send('confirm_auto_add', {
    adds: selection?.adds,
    ignoredStatementIds: selection?.ignoredStatementIds,
    unignoredStatementIds: selection?.unignoredStatementIds,
  });
