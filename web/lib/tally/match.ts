// The Tally match review: which matched receipts show under a payment type filter and sort key,
// what the selection buttons do to them, the confirm rows, and how a confirm answer is summed up.
import { format, isValid, parse, parseISO } from "date-fns";

export interface MatchReceiptSummary {
  id: string | number;
  slNo?: string | number | null;
  chequeNo?: string | null;
  realizationDate?: string | null;
  amount?: number | null;
  updatedAt?: string | null;
  receipt?: Record<string, unknown>;
}

export interface MatchVoucher {
  voucherType?: string | null;
  voucherNumber?: string | null;
  voucherDate?: string | null;
  party?: string | null;
  reference?: string | null;
  bank?: string | null;
  tallyMasterId?: string | null;
  bankersDate?: string | null;
  amount?: number | null;
}

export interface MatchChange {
  field: string;
  before?: unknown;
  after?: unknown;
  changed: boolean;
}

export interface MatchRow {
  receipt: MatchReceiptSummary;
  tier: "CHEQUE" | "REFERENCE" | "AMOUNT_DATE" | string;
  evidence?: { narrationChequeNo?: string | null; billNos?: string | null; effectiveChequeNo?: string | null; narrationSnippet?: string | null };
  voucher: MatchVoucher;
  changes?: MatchChange[];
  warnings?: string[];
  proposedFields?: unknown;
}

export interface MatchMiss {
  receipt: MatchReceiptSummary;
  reason?: string | null;
  warnings?: string[];
}

export interface MatchPreview {
  matched: MatchRow[];
  notFound: MatchMiss[];
  skipped: MatchMiss[];
  warnings: string[];
}

export const MATCH_SORTS = [
  ["slNo", "Sort: Receipt no."],
  ["dateAsc", "Sort: Date (oldest)"],
  ["dateDesc", "Sort: Date (newest)"],
  ["amountDesc", "Sort: Amount (high)"],
  ["amountAsc", "Sort: Amount (low)"],
  ["paymentType", "Sort: Payment type"],
] as const;

export type MatchSort = (typeof MATCH_SORTS)[number][0];

// The record's payment type: trimmed capitals, an empty one a cheque.
export function matchPaymentType(row: MatchRow): string {
  const type = String(row.receipt.receipt?.paymentType ?? "").trim().toUpperCase();
  return type === "" ? "CHEQUE" : type;
}

// "CHEQUE" → "Cheque", "TT" → "Tt".
export function typeLabel(type: string): string {
  const t = type.trim() === "" ? "CHEQUE" : type.trim();
  return t.charAt(0).toUpperCase() + t.slice(1).toLowerCase();
}

export function matchTypes(rows: readonly MatchRow[]): string[] {
  const seen: string[] = [];
  for (const r of rows) if (!seen.includes(matchPaymentType(r))) seen.push(matchPaymentType(r));
  return seen;
}

const serial = (row: MatchRow) => {
  const text = String(row.receipt.slNo ?? "").trim();
  return /^\d+$/.test(text) ? Number(text) : Number.POSITIVE_INFINITY;
};

const bySerial = (a: MatchRow, b: MatchRow) => {
  const x = serial(a);
  const y = serial(b);
  return x === y ? 0 : x < y ? -1 : 1;
};

// Calendar day of a realization date; none is the start of 1970.
const dayValue = (row: MatchRow) => {
  const d = readMatchDate(row.receipt.realizationDate);
  return d ? d.getTime() : 0;
};

const amountOf = (row: MatchRow) => (typeof row.receipt.amount === "number" ? row.receipt.amount : 0);

export function visibleMatches(rows: readonly MatchRow[], filter: string, sort: MatchSort): MatchRow[] {
  const kept = filter === "all" ? [...rows] : rows.filter((r) => matchPaymentType(r) === filter);
  const key: (a: MatchRow, b: MatchRow) => number =
    sort === "dateAsc"
      ? (a, b) => dayValue(a) - dayValue(b)
      : sort === "dateDesc"
        ? (a, b) => dayValue(b) - dayValue(a)
        : sort === "amountDesc"
          ? (a, b) => amountOf(b) - amountOf(a)
          : sort === "amountAsc"
            ? (a, b) => amountOf(a) - amountOf(b)
            : sort === "paymentType"
              ? (a, b) => String(a.receipt.receipt?.paymentType ?? "").localeCompare(String(b.receipt.receipt?.paymentType ?? ""))
              : () => 0;
  return kept.sort((a, b) => key(a, b) || bySerial(a, b));
}

/** The header box and "Select all"/"Clear": act on the visible rows only. */
export function toggleVisible(selected: ReadonlySet<string>, visible: readonly MatchRow[]): Set<string> {
  const ids = visible.map((r) => String(r.receipt.id));
  const next = new Set(selected);
  if (allSelected(selected, visible)) ids.forEach((id) => next.delete(id));
  else ids.forEach((id) => next.add(id));
  return next;
}

export function allSelected(selected: ReadonlySet<string>, visible: readonly MatchRow[]): boolean {
  return visible.length > 0 && visible.every((r) => selected.has(String(r.receipt.id)));
}

export function selectedTotal(rows: readonly MatchRow[], selected: ReadonlySet<string>): { count: number; total: number } {
  const chosen = rows.filter((r) => selected.has(String(r.receipt.id)));
  return { count: chosen.length, total: chosen.reduce((sum, r) => sum + amountOf(r), 0) };
}

export function confirmRows(rows: readonly MatchRow[], selected: ReadonlySet<string>) {
  return rows
    .filter((r) => selected.has(String(r.receipt.id)))
    .map((r) => ({
      entityId: r.receipt.id,
      voucherType: r.voucher.voucherType,
      voucherNumber: r.voucher.voucherNumber,
      voucherDate: r.voucher.voucherDate,
      tallyMasterId: r.voucher.tallyMasterId,
      voucherAmount: r.voucher.amount,
      previewChequeNo: r.receipt.chequeNo,
      previewUpdatedAt: r.receipt.updatedAt,
      proposedFields: r.proposedFields,
    }));
}

export interface ConfirmSummary {
  kind: "success" | "warning" | "error";
  text: string;
  reason?: string;
}

export function summariseConfirm(results: readonly { status: string; reason?: string | null }[]): ConfirmSummary {
  const count = (s: string) => results.filter((r) => r.status === s).length;
  const applied = count("APPLIED");
  const skipped = count("SKIPPED");
  const failed = count("FAILED");
  const reason = results.find((r) => r.status !== "APPLIED" && r.reason)?.reason ?? undefined;
  const kind = failed > 0 && applied === 0 ? "error" : failed > 0 || skipped > 0 || applied === 0 ? "warning" : "success";
  return { kind, text: `Applied ${applied} \u00b7 skipped ${skipped} \u00b7 failed ${failed}`, ...(reason ? { reason } : {}) };
}

// A date of a match as a local calendar day: eight digits are YYYYMMDD, a text starting with
// YYYY-MM-DD is that day; anything else readable as a moment is taken as it is.
export function readMatchDate(value: unknown): Date | null {
  if (value instanceof Date) return isValid(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const text = value.trim();
  if (/^\d{8}$/.test(text)) {
    const d = parse(text, "yyyyMMdd", new Date(0));
    return isValid(d) ? d : null;
  }
  const day = /^(\d{4}-\d{2}-\d{2})/.exec(text);
  if (day) {
    const d = parseISO(day[1]);
    return isValid(d) ? d : null;
  }
  const d = new Date(text);
  return isValid(d) ? d : null;
}

export function showMatchDate(value: unknown): string {
  const d = readMatchDate(value);
  return d ? format(d, "dd/MM/yy") : "\u2014";
}
