// Shapes of the reconciliation data as the server sends them. Fields are read defensively: a
// preview or line with missing or unknown fields must still show, never crash.
export interface StatementLine {
  id: string;
  date: string;
  valueDate: string;
  txnType: string;
  description: string;
  chequeNo: string | null;
  debit: number | null;
  credit: number | null;
  balance: number | null;
  txnCode?: string | null;
  importBatchId: string | null;
  sourceFile: string | null;
  [key: string]: unknown;
}

export type MatchType = "AUTO_CHEQUE" | "AUTO_TRANSFER" | "MANUAL";
export type EntityType = "BANK_PAYMENT" | "BANK_RECEIPT" | "BANK_DEPOSIT";

export interface ReconciliationLink {
  id: string;
  statementId: string;
  entityType: string;
  entityId: string;
  matchType: string;
  amountDiff: number;
  dateDiffDays: number;
  bankRef: string | null;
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
  sourceFile: string | null;
  accountNumber: string | null;
  periodFrom: string | null;
  periodTo: string | null;
  rowCount: number;
  createdBy: string | null;
  createdAt: string;
}

export interface MatchProposal {
  statementId: string;
  entityType: string;
  entityId: string;
  matchType: string;
  amountDiff: number;
  dateDiffDays: number;
  bankRef: string | null;
  entryAmount?: number | null;
  entryChequeNo?: string | null;
  entryDate?: string | null;
  entryRef?: string | null;
  entrySlNo?: string | null;
  entryParty?: string | null;
  reason?: string | null;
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

export type RowStatus = "done" | "pending" | "conflict" | "charge" | "cash";
