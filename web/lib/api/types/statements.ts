// Bank statement lines, their imports, reconciliation links and the auto-add proposals.
import type { Id } from './common';
import type { BankRecord, RecordKind } from './records';

// One line as the page sends it; dates are ISO text in UTC.
export interface StatementLineInput {
  date: string;
  valueDate: string;
  txnType: 'Debit' | 'Credit' | string;
  description: string;
  chequeNo: string | null;
  debit: number | null;
  credit: number | null;
  balance: number | null;
  txnCode: string | null;
}

// A stored line; the server may add fields of its own.
export interface StatementLine extends StatementLineInput {
  id: string;
  importBatchId: string | null;
  sourceFile: string | null;
  [field: string]: unknown;
}

export type MatchType = 'AUTO_CHEQUE' | 'AUTO_TRANSFER' | 'MANUAL' | 'CONFLICT';

// What a link and a proposal say about one statement line and one record.
interface LineMatch {
  statementId: string;
  entityType: RecordKind | string;
  entityId: string;
  matchType: MatchType | string;
  amountDiff: number;
  dateDiffDays: number;
  bankRef: string | null;
}

export interface ReconciliationLink extends LineMatch {
  id: string;
  batchId: string;
  createdBy: string | null;
  createdAt: string;
}

export interface ReconciliationRow {
  statement: StatementLine;
  link: ReconciliationLink | null;
}

export interface StatementImport {
  id: string;
  sourceFile: string;
  accountNumber: string | null;
  periodFrom: string | null;
  periodTo: string | null;
  rowCount: number;
  createdBy: string | null;
  createdAt: string;
}

export interface StatementImportMeta {
  periodFrom: string | null;
  periodTo: string | null;
  accountNumber: string | null;
}

export interface StatementImportPreview {
  duplicates: number[];
  newCount: number;
  duplicateCount: number;
}

export interface StatementImportResult {
  added: StatementLine[];
  skipped: number;
}

export interface MatchProposal extends LineMatch {
  entryAmount: number | null;
  entryChequeNo: string | null;
  entryDate: string | null;
  entryRef: string | null;
  entrySlNo: string | null;
  entryParty: string | null;
  reason: string | null;
}

export interface IgnorableLine {
  statementId: string;
  ignoreCategory: string;
}

export interface ReconciliationPreview {
  auto: MatchProposal[];
  conflicts: MatchProposal[];
  pending: unknown[];
  ignorable: IgnorableLine[];
}

export interface ReconciliationMatch {
  statementId: string;
  entityType: RecordKind | string;
  entityId: string;
  matchType: MatchType | string;
}

export interface ReconciliationConfirmation {
  confirmed: ReconciliationLink[];
  batchId: string;
}

export interface StatementUnlink {
  entityType: RecordKind | string;
  entityId: Id;
  slNo?: string | number | null;
  party?: string | null;
  amount?: number | null;
  entryDate?: string | null;
  revertFields?: unknown;
  keptFields?: unknown;
}

export interface StatementImportDeletePreview {
  lines: number;
  unlinks: StatementUnlink[];
}

export interface StatementImportDeleteResult {
  deleted: number;
  unlinked: StatementUnlink[];
}

export interface AutoAddLine {
  statementId: string;
  bucket?: string | null;
  valueDate?: string | null;
  chequeNo?: string | null;
  bank?: string | null;
  description?: string | null;
  amount?: number | null;
  favouredTo?: string | null;
  ref?: string | null;
  bankRef?: string | null;
  paymentType?: string | null;
  matchHint?: string | null;
  reason?: string | null;
  addable?: boolean | null;
}

export interface AutoAddSkippedLine {
  statementId: string;
  valueDate?: string | null;
  chequeNo?: string | null;
  description?: string | null;
  favouredTo?: string | null;
  amount?: number | null;
  linkEntrySlNo?: string | number | null;
  linkEntityType?: string | null;
  linkEntityId?: Id | null;
  linkMatchType?: string | null;
}

export interface AutoAddPreview {
  add: AutoAddLine[];
  ignored: AutoAddLine[];
  skipped: AutoAddSkippedLine[];
}

export interface AutoAddSelection {
  adds?: unknown[];
  ignoredStatementIds?: Id[];
  unignoredStatementIds?: Id[];
}

export interface AutoAddResult {
  added: BankRecord[];
  matched: number;
}
