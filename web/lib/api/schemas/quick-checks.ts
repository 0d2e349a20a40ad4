// Hand-written twins of the longest answers' checks (a year's statement lines, the preview, record
// lists, a statement import's duplicate check and its stored lines), the same rules in one plain pass. They only say yes: an answer they turn down goes on to
// its schema, which names what is wrong.
import type { CommandName } from '../commands';

type Check = (v: unknown) => boolean;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isId = (v: unknown) => typeof v === 'string' || (typeof v === 'number' && Number.isFinite(v));
const isMaybeText = (v: unknown) => v === undefined || v === null || typeof v === 'string';
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);
const isMaybeNumber = (v: unknown) => v === undefined || v === null || isNumber(v);
const isListOf = (check: Check): Check => (v) => {
  if (!Array.isArray(v)) return false;
  for (const item of v) if (!check(item)) return false;
  return true;
};

const isLine: Check = (s) => isObject(s) && isId(s.id) && isMaybeText(s.importBatchId) && isMaybeText(s.sourceFile);
const isLink: Check = (l) => isObject(l) && isId(l.id) && isId(l.statementId) && typeof l.entityType === 'string' && isId(l.entityId);
const isRow: Check = (r) => isObject(r) && isLine(r.statement) && (r.link === undefined || r.link === null || isLink(r.link));
const isProposal: Check = (p) => isObject(p) && isId(p.statementId) && typeof p.entityType === 'string' && isId(p.entityId);
const isIgnorable: Check = (e) => isObject(e) && isId(e.statementId) && isMaybeText(e.ignoreCategory);
const isPreview: Check = (p) =>
  isObject(p) && isListOf(isProposal)(p.auto) && isListOf(isProposal)(p.conflicts) && Array.isArray(p.pending) && isListOf(isIgnorable)(p.ignorable);
const isAttachment: Check = (a) => typeof a === 'string' || (isObject(a) && typeof a.path === 'string' && isMaybeText(a.type));
const isImportPreview: Check = (p) => isObject(p) && isListOf(isNumber)(p.duplicates) && isMaybeNumber(p.newCount) && isMaybeNumber(p.duplicateCount);
const isImportResult: Check = (r) => isObject(r) && isListOf(isLine)(r.added) && isMaybeNumber(r.skipped);
const isRecord: Check = (r) => isObject(r) && isId(r.id) && (r.documents === undefined || r.documents === null || isListOf(isAttachment)(r.documents));

export const isReconciliationRowList = isListOf(isRow);
export const isReconciliationPreview = isPreview;
export const isRecordList = isListOf(isRecord);

export const QUICK_CHECKS: { readonly [K in CommandName]?: Check } = {
  get_bank_statements: isReconciliationRowList,
  preview_reconciliation: isReconciliationPreview,
  preview_bank_statement_import: isImportPreview,
  import_bank_statement: isImportResult,
  get_bank_payments: isRecordList,
  get_bank_receipts: isRecordList,
  get_bank_daily_deposits: isRecordList,
};
