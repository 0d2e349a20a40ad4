// Tally posting settings, the ledger sync, voucher previews, posts and the receipt match.
import type { Id } from './common';
import type { BankRecord, RecordKind } from './records';

export type ReconWriteMode = 'off' | 'bankersdate' | 'bankersdate_status';

// Sent back whole on save; the settings page keeps fields it does not know.
export interface TallySettings {
  enabled: boolean;
  baseUrl?: string;
  companyName?: string;
  bankLedger?: string;
  pdcLedger?: string;
  cashLedger?: string;
  ttChargeLedger?: string;
  ttChargeAmount?: number;
  salaryChargeLedger?: string;
  salaryChargeAmount?: number;
  paymentGroups?: string[];
  receiptGroups?: string[];
  extraLedgers?: string[];
  bankNames?: { code: string; name: string }[];
  reconWriteMode?: ReconWriteMode | string;
  requestTimeoutMs?: number;
  emitBankAllocations?: boolean;
  [field: string]: unknown;
}

export interface TallyTestResult {
  reachable: boolean;
  companyMatches: boolean;
  message: string;
}

export interface TallySyncStatus {
  status: string;
  ledgerCount?: number;
  paymentCount?: number;
  receiptCount?: number;
  otherCount?: number;
  // Null means never synced.
  finishedAt?: string | null;
  error?: string | null;
}

export type LedgerFilter = 'payment' | 'receipt';

export interface TallyLedgerEntry {
  id: Id;
  name: string;
  parentGroup?: string | null;
  closingBalance?: number | null;
}

export type TallyFlagKind = 'PDC_ENTRY' | 'BANK_ENTRY' | 'BANK_RECO';

export interface VoucherOverrides {
  date?: string;
  narration?: string;
  reference?: string;
  voucherNumber?: string;
  lines?: { index: number; ledger?: string; amount?: number }[];
}

export interface TallyPostRequest {
  entityType: RecordKind | string;
  entityId: Id;
  flagKind: TallyFlagKind | string;
  overrides?: VoucherOverrides;
}

export interface BankAllocation {
  transactionType?: string | null;
  instrumentNumber?: string | null;
  instrumentDate?: string | null;
  transferMode?: string | null;
  paymentFavouring?: string | null;
  bankName?: string | null;
  chequeCrossComment?: string | null;
}

export interface VoucherLine {
  ledger: string;
  amount: number;
  side: 'Debit' | 'Credit';
  editable?: boolean;
  billName?: string | null;
  billType?: string | null;
  bank?: BankAllocation | null;
}

export interface TallyVoucherPreview {
  flagKind: TallyFlagKind | string;
  voucherType: string;
  voucherNumber: string | null;
  date: string;
  reference: string | null;
  narration: string | null;
  lines: VoucherLine[];
  warnings: string[];
  willBeBlocked: boolean;
  guardErrors: string[];
  localOnly?: boolean;
}

export interface TallyPostResult {
  // "SUCCESS", "EXISTS", "REVERTED", "MATCHED_REVERTED", "RECON_WRITE_UNSUPPORTED"; other texts fail.
  status: string;
  voucherNumber?: string | null;
  ledgerRow?: BankRecord | null;
  warnings?: string[];
  error?: string | null;
}

export interface TallyPostRecord {
  id: Id;
  flagKind: TallyFlagKind | string;
  status: string;
  voucherNumber?: string | null;
  voucherDate?: string | null;
  updatedAt?: string | null;
  error?: string | null;
  responseXml?: string | null;
  requestXml?: string | null;
}

export interface TallyMatchPreview {
  matched: unknown[];
  notFound: unknown[];
  skipped: unknown[];
  warnings: string[];
}

export interface TallyMatchRequest {
  year: number;
  rows: unknown[];
}

export interface TallyMatchResult {
  results: { status: 'APPLIED' | 'SKIPPED' | 'FAILED' | string; reason?: string | null }[];
  updatedRows: BankRecord[];
}
