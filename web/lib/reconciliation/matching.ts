// Checks and grounds for matching a statement line with a record. Amounts are compared in whole
// cents so that float residue (16.01 − 6.01) never shows up as a difference.
import type { EntityType, ReconciliationRow, StatementLine } from "./types";

/** A finite number, or null: texts such as "(100.00)" or "-" are no amount. */
export function amountOf(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export const toCents = (n: number) => Math.round(n * 100);

export function stripLeadingZeros(value: string | null | undefined): string {
  if (value === null || value === undefined) return "";
  const t = String(value).trim();
  if (t === "") return "";
  if (/^0+$/.test(t)) return "0";
  return t.replace(/^0+/, "");
}

export function chequeNumbersEqual(a: string | null | undefined, b: string | null | undefined): boolean {
  const x = stripLeadingZeros(a);
  return x !== "" && x === stripLeadingZeros(b);
}

const isDebit = (txnType: unknown) => typeof txnType === "string" && txnType.toLowerCase() === "debit";

export function candidateKindsFor(txnType: unknown): EntityType[] {
  return isDebit(txnType) ? ["BANK_PAYMENT"] : ["BANK_RECEIPT", "BANK_DEPOSIT"];
}

export function statementAmount(row: ReconciliationRow | { statement: Partial<StatementLine> }): number | null {
  const s = row.statement;
  return amountOf(isDebit(s.txnType) ? s.debit : s.credit);
}

/** "exact", or "+10.00 AED" / "−0.01 AED". */
export function formatAmountDiff(d: number): string {
  const cents = toCents(d);
  if (cents === 0 || !Number.isFinite(d)) return "exact";
  return `${cents > 0 ? "+" : "−"}${(Math.abs(cents) / 100).toFixed(2)} AED`;
}

export interface ManualMatchInput {
  stmtAmount?: number | null;
  entryAmount?: number | null;
  stmtDate?: string | null;
  entryDate?: string | null;
  entryLinked?: boolean;
  entryReconciled?: boolean;
}

export interface ManualMatchCheck {
  blocked: string | null;
  warnings: string[];
}

const DAY_MS = 86_400_000;
const WARN_CENTS = 1_000;

export function checkManualMatch(input: ManualMatchInput): ManualMatchCheck {
  if (input.entryLinked) return { blocked: "This entry is already reconciled to another statement line.", warnings: [] };
  if (input.entryReconciled) return { blocked: "This entry is already marked reconciled.", warnings: [] };
  const entry = amountOf(input.entryAmount);
  if (entry === null) return { blocked: "This entry has no amount — cannot reconcile.", warnings: [] };
  const warnings: string[] = [];
  const stmt = amountOf(input.stmtAmount);
  if (stmt !== null) {
    const diffCents = toCents(stmt) - toCents(entry);
    if (diffCents !== 0) {
      const text = formatAmountDiff(diffCents / 100);
      warnings.push(Math.abs(diffCents) > WARN_CENTS ? `Amount differs by ${text} (over ±10 AED).` : `Amount differs by ${text}.`);
    }
  }
  const a = input.stmtDate ? Date.parse(input.stmtDate) : NaN;
  const b = input.entryDate ? Date.parse(input.entryDate) : NaN;
  if (!Number.isNaN(a) && !Number.isNaN(b)) {
    const n = Math.round(Math.abs(a - b) / DAY_MS);
    if (n > 7) warnings.push(`Dates are ${n} days apart (over 7 days).`);
  }
  return { blocked: null, warnings };
}

export interface MatchCandidate {
  entityType: EntityType;
  id: string;
  slNo: string;
  party: string;
  chequeNo: string;
  ref: string;
  amount: number | null;
  date: string | null;
  reconciled: boolean;
  linked: boolean;
}

type RecordLike = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const firstDate = (...vs: unknown[]) => {
  for (const v of vs) if (typeof v === "string" && v !== "") return v;
  return null;
};
const flagSet = (v: unknown) => v === true || (typeof v === "string" && ["YES", "OK", "Y", "TRUE", "1"].includes(v.trim().toUpperCase()));

export function linkKey(entityType: string, id: string): string {
  return `${entityType}:${id}`;
}

export function toCandidate(kind: EntityType, r: RecordLike, linkedIds: ReadonlySet<string>): MatchCandidate {
  const id = String(r.id ?? "");
  const base = { entityType: kind, id, amount: amountOf(r.amount), reconciled: flagSet(r.bankReconciled), linked: linkedIds.has(linkKey(kind, id)) };
  switch (kind) {
    case "BANK_PAYMENT":
      return { ...base, slNo: str(r.slNo), party: str(r.favoredTo), chequeNo: str(r.chequeNo), ref: str(r.ref), date: firstDate(r.chequeDate, r.pvDate) };
    case "BANK_RECEIPT":
      return { ...base, slNo: str(r.slNo), party: str(r.party) || str(r.favouredTo), chequeNo: str(r.chequeNo), ref: str(r.ref), date: firstDate(r.chequeDate, r.depDate) };
    default:
      return { ...base, slNo: r.slNo === null || r.slNo === undefined ? "" : String(r.slNo), party: str(r.description), chequeNo: "", ref: "", date: firstDate(r.date) };
  }
}

export interface CandidateList {
  kind: EntityType;
  year: number;
  records: readonly RecordLike[];
}

/**
 * Candidates in kind order (payments, receipts, deposits), each kind's years one after another
 * (ascending), records as listed. The lists are walked once: the cost is the number of records.
 */
export function buildCandidates(lists: readonly CandidateList[], kinds: readonly EntityType[], linkedIds: ReadonlySet<string>): MatchCandidate[] {
  const order: EntityType[] = ["BANK_PAYMENT", "BANK_RECEIPT", "BANK_DEPOSIT"];
  const wanted = order.filter((k) => kinds.includes(k));
  const out: MatchCandidate[] = [];
  for (const kind of wanted) {
    const ofKind = lists.filter((l) => l.kind === kind).sort((a, b) => a.year - b.year);
    for (const l of ofKind) for (const r of l.records) out.push(toCandidate(kind, r, linkedIds));
  }
  return out;
}

/** Candidates shown: not linked or reconciled unless asked, narrowed by the search. */
export function visibleCandidates(all: readonly MatchCandidate[], search: string, showReconciled: boolean): MatchCandidate[] {
  const q = search.trim().toLowerCase();
  return all.filter((c) => {
    if (!showReconciled && (c.linked || c.reconciled)) return false;
    if (!q) return true;
    const hay = [c.party, c.chequeNo, c.ref, c.slNo, c.amount === null ? "" : String(c.amount)].join(" ").toLowerCase();
    return hay.includes(q);
  });
}

/** Keys "<kind>:<id>" of every record linked on the page. */
export function linkedRecordKeys(rows: readonly ReconciliationRow[]): Set<string> {
  const keys = new Set<string>();
  for (const r of rows) if (r.link) keys.add(linkKey(r.link.entityType, r.link.entityId));
  return keys;
}

const amountFormat = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** An amount cell: two decimals in the "en-AE" format; empty for no amount. */
export function formatAmountCell(value: unknown): string {
  const n = amountOf(value);
  return n === null ? "" : amountFormat.format(n);
}

/** The value an amount column sorts and filters by: no amount counts as 0. */
export function amountValue(value: unknown): number {
  return amountOf(value) ?? 0;
}
