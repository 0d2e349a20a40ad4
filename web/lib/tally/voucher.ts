// The pure parts of the voucher preview: totals, the party line, the type badge and the
// overrides sent when the user confirms an edited voucher.
import type { TallyVoucherPreview, VoucherLine, VoucherOverrides } from "@/lib/server-api";

import { editableVoucherDate, readVoucherDate } from "./voucher-date";

// One editable line as the dialog holds it; `index` is the line's position in the preview's full
// list of lines, which is what the server's override refers to.
export interface LineEdit {
  index: number;
  ledger: string;
  amount: string | number;
}

export interface VoucherEdits {
  date: string;
  voucherNumber: string;
  reference: string;
  narration: string;
  lines: readonly LineEdit[];
}

export const AMOUNT_ERROR = "The charge amount must be a number greater than zero";
export const DATE_ERROR = "Enter the voucher date as a valid date in YYYYMMDD format";

export function initialVoucherEdits(preview: TallyVoucherPreview): VoucherEdits {
  const lines: LineEdit[] = [];
  preview.lines.forEach((line, index) => {
    if (line.editable) lines.push({ index, ledger: line.ledger, amount: String(line.amount) });
  });
  return {
    date: editableVoucherDate(preview.date),
    voucherNumber: preview.voucherNumber ?? "",
    reference: preview.reference ?? "",
    narration: preview.narration ?? "",
    lines,
  };
}

const EDITED_FIELDS = [
  ["date", "Date"],
  ["voucherNumber", "Voucher no."],
  ["reference", "Reference no."],
  ["narration", "Narration"],
] as const;

/**
 * The user's edits carried over the voucher read again after its record changed: a field they
 * changed from the voucher first shown keeps their text, every other field follows the new
 * voucher. `kept` names the fields whose text now differs from the new voucher's.
 */
export function carryVoucherEdits(before: TallyVoucherPreview, edits: VoucherEdits, after: TallyVoucherPreview): { edits: VoucherEdits; kept: string[] } {
  const was = initialVoucherEdits(before);
  const next = initialVoucherEdits(after);
  const kept: string[] = [];
  const out: VoucherEdits = { ...next };
  for (const [field, label] of EDITED_FIELDS) {
    if (edits[field] === was[field]) continue;
    out[field] = edits[field];
    if (edits[field] !== next[field]) kept.push(label);
  }
  out.lines = next.lines.map((line) => {
    const mine = edits.lines.find((e) => e.index === line.index);
    const first = was.lines.find((e) => e.index === line.index);
    if (!mine || (first && mine.ledger === first.ledger && String(mine.amount) === String(first.amount))) return line;
    if (mine.ledger !== line.ledger || String(mine.amount) !== String(line.amount)) kept.push(`Line ${line.index + 1}`);
    return { ...line, ledger: mine.ledger, amount: mine.amount };
  });
  return { edits: out, kept };
}

function readLineAmount(amount: string | number): number {
  if (typeof amount === "number") return amount;
  return amount.trim() === "" ? Number.NaN : Number(amount.trim());
}

export interface VoucherTotals {
  debit: number;
  credit: number;
  // Debit minus credit, rounded to cents.
  difference: number;
  balanced: boolean;
}

export function voucherTotals(lines: readonly VoucherLine[], edits: readonly LineEdit[] = []): VoucherTotals {
  const edited = new Map(edits.map((e) => [e.index, readLineAmount(e.amount)]));
  let debitCents = 0;
  let creditCents = 0;
  lines.forEach((line, index) => {
    const amount = edited.has(index) ? edited.get(index)! : line.amount;
    if (!Number.isFinite(amount) || amount <= 0) return;
    // Summed in cents so that many lines do not drift by fractions of a cent.
    const cents = Math.round(amount * 100);
    if (line.side === "Debit") debitCents += cents;
    else creditCents += cents;
  });
  const difference = (debitCents - creditCents) / 100;
  return { debit: debitCents / 100, credit: creditCents / 100, difference, balanced: Math.abs(difference) < 0.01 };
}

// The line the card names as the party: the first debit line, else the first line.
export function partyLine(lines: readonly VoucherLine[]): VoucherLine | undefined {
  return lines.find((l) => l.side === "Debit") ?? lines[0];
}

const BADGES: ReadonlyArray<[string, string]> = [
  ["receipt", "RCPT"],
  ["journal", "JRNL"],
  ["contra", "CONT"],
  ["tt", "TT"],
];

export function voucherBadge(voucherType: string | null | undefined): string {
  const type = (voucherType ?? "").toLowerCase();
  return BADGES.find(([word]) => type.includes(word))?.[1] ?? "CHQ";
}

export type OverridesOutcome = { ok: true; overrides?: VoucherOverrides } | { ok: false; error: string };

// What confirming the edited voucher sends: only what differs from the preview, or an error and
// nothing at all.
export function buildVoucherOverrides(preview: TallyVoucherPreview, edits: VoucherEdits): OverridesOutcome {
  if (preview.localOnly) return { ok: true };
  const lines: NonNullable<VoucherOverrides["lines"]> = [];
  for (const edit of edits.lines) {
    const amount = readLineAmount(edit.amount);
    if (!Number.isFinite(amount) || amount <= 0) return { ok: false, error: AMOUNT_ERROR };
    const original = preview.lines[edit.index];
    if (!original) continue;
    const ledger = edit.ledger.trim();
    if (ledger !== original.ledger.trim() || amount !== original.amount) {
      lines.push({ index: edit.index, ledger: ledger === "" ? original.ledger : ledger, amount });
    }
  }
  const date = readVoucherDate(edits.date);
  if (date === null) return { ok: false, error: DATE_ERROR };

  const overrides: VoucherOverrides = {};
  if (date !== preview.date) overrides.date = date;
  if (edits.narration !== (preview.narration ?? "")) overrides.narration = edits.narration;
  if (edits.reference !== (preview.reference ?? "")) overrides.reference = edits.reference;
  if (edits.voucherNumber !== (preview.voucherNumber ?? "")) overrides.voucherNumber = edits.voucherNumber;
  if (lines.length > 0) overrides.lines = lines;
  return Object.keys(overrides).length > 0 ? { ok: true, overrides } : { ok: true };
}
