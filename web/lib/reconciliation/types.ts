// The reconciliation data as the server API types it, plus the row states of the page.
export type {
  IgnorableLine,
  MatchProposal,
  ReconciliationLink,
  ReconciliationPreview,
  ReconciliationRow,
  StatementImport,
  StatementLine,
} from "@/lib/server-api";

export type EntityType = "BANK_PAYMENT" | "BANK_RECEIPT" | "BANK_DEPOSIT";
export type RowStatus = "done" | "pending" | "conflict" | "charge" | "cash";
