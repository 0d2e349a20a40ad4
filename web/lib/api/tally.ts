// Tally: settings, the ledger sync, voucher posting and the receipt match.
import { send } from './send';
import type { Id } from './types/common';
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

export const getTallySettings = (): Promise<TallySettings> => send('get_tally_settings', {});
export const saveTallySettings = (request: TallySettings): Promise<unknown> => send('save_tally_settings', { request });
export const testTallyConnection = (): Promise<TallyTestResult> => send('test_tally_connection', {});
export const startTallyLedgerSync = (): Promise<TallySyncStatus> => send('start_tally_ledger_sync', {});
export const getTallySyncStatus = (): Promise<TallySyncStatus> => send('get_tally_sync_status', {});
export const listTallyLedgers = (filter?: LedgerFilter | string): Promise<TallyLedgerEntry[]> => send('list_tally_ledgers', { filter });
export const tallyPreviewPost = (request: TallyPostRequest): Promise<TallyVoucherPreview> => send('tally_preview_post', { request });
export const tallyPost = (request: TallyPostRequest): Promise<TallyPostResult> => send('tally_post', { request });
// Always sent confirmed, whatever the caller's object says.
export const tallyRevertReconciliation = (request: Partial<TallyPostRequest> & Record<string, unknown>): Promise<TallyPostResult> =>
  send('tally_revert_reconciliation', { request: { ...request, confirm: true } });
export const getTallyPost = (entityType: string, entityId: Id): Promise<TallyPostRecord[]> =>
  send('get_tally_post', { request: { entityType, entityId } });
export const previewTallyMatch = (year?: number): Promise<TallyMatchPreview> => send('preview_tally_match', { request: { year } });
export const confirmTallyMatch = (request: TallyMatchRequest): Promise<TallyMatchResult> => send('confirm_tally_match', { request });
