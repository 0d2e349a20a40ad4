// The grounds of a proposed match, row by row, and the texts the preview dialog builds around it.
import { formatDisplayDate } from "./dates";
import { amountOf, chequeNumbersEqual, formatAmountCell, formatAmountDiff, statementAmount, toCents } from "./matching";
import { kindCode } from "./status";
import type { MatchProposal, ReconciliationLink, ReconciliationRow, StatementLine } from "./types";

export type Tone = "ok" | "bad" | "warn" | "mute";

export interface GroundRow {
  label: "Chq" | "Amt" | "Date" | "Ref";
  tone: Tone;
  statement: string;
  entry: string;
}

const trimmed = (v: unknown) => (typeof v === "string" ? v.trim() : typeof v === "number" ? String(v) : "");
const DEPOSIT_REF = "Deposit · date+amt";

/** Chq, Amt, Date and Ref of a proposal against its line; every field of the proposal may be missing. */
export function groundRows(match: Partial<MatchProposal>, statement: Partial<StatementLine> | null | undefined): GroundRow[] {
  const s = statement ?? null;
  const sChq = trimmed(s?.chequeNo);
  const eChq = trimmed(match.entryChequeNo);
  const chq: GroundRow =
    sChq && eChq
      ? {
          label: "Chq",
          tone: chequeNumbersEqual(sChq, eChq) ? "ok" : "bad",
          statement: sChq,
          entry: chequeNumbersEqual(sChq, eChq) && sChq !== eChq ? `${eChq} · 0-padded` : eChq,
        }
      : { label: "Chq", tone: "mute", statement: "No cheque", entry: "Transfer" };

  const sAmt = s ? statementAmount({ statement: s }) : null;
  const eAmt = amountOf(match.entryAmount);
  const amt: GroundRow = {
    label: "Amt",
    tone: sAmt === null || eAmt === null ? "mute" : toCents(sAmt) === toCents(eAmt) ? "ok" : "bad",
    statement: sAmt === null ? "—" : formatAmountCell(sAmt),
    entry: eAmt === null ? "—" : formatAmountCell(eAmt),
  };

  const days = typeof match.dateDiffDays === "number" && Number.isFinite(match.dateDiffDays) ? match.dateDiffDays : null;
  const entryDate = formatDisplayDate(match.entryDate);
  const date: GroundRow = {
    label: "Date",
    tone: !s || !match.entryDate ? "mute" : days !== null && days <= 3 ? "ok" : "warn",
    statement: formatDisplayDate(s?.valueDate),
    entry: entryDate && days !== null ? `${entryDate} (${days === 0 ? "=" : `→ ${days}d`})` : entryDate,
  };

  const deposit = match.entityType === "BANK_DEPOSIT";
  const bankRef = trimmed(match.bankRef);
  const entryRef = trimmed(match.entryRef);
  const ref: GroundRow = {
    label: "Ref",
    tone: deposit ? "mute" : bankRef ? (match.matchType === "AUTO_TRANSFER" ? "ok" : "mute") : "warn",
    statement: bankRef ? `REF ${bankRef}` : deposit ? DEPOSIT_REF : "No bank ref",
    entry: entryRef ? `REF ${entryRef}` : deposit ? DEPOSIT_REF : "—",
  };
  return [chq, amt, date, ref];
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "<p> pending · <i> ignored (<c> cash deposit, <k> charge). Anything still unmatched …" */
export function previewSummary(preview: { pending?: unknown; ignorable?: unknown } | null): string {
  const pending = Array.isArray(preview?.pending) ? preview.pending.length : 0;
  const ignorable = Array.isArray(preview?.ignorable) ? preview.ignorable : [];
  const cash = ignorable.filter((e) => (e as { ignoreCategory?: unknown })?.ignoreCategory === "CASH_DEPOSIT").length;
  const charge = ignorable.length - cash;
  const detail = ignorable.length > 0 ? ` (${plural(cash, "cash deposit", "cash deposits")}, ${plural(charge, "charge", "charges")})` : "";
  return `${pending} pending · ${ignorable.length} ignored${detail}. Anything still unmatched can be classified from the statement table's status pill.`;
}

const candidateText = (p: Partial<MatchProposal>) => {
  const sl = trimmed(p.entrySlNo);
  return `${kindCode(String(p.entityType ?? ""))} ${sl ? `#${sl} ` : ""}${p.entryParty ?? ""}`.trim();
};

/** "<value date> · Chq → BP #12 ACME" ("Transfer" for a transfer). */
export function autoItemText(p: Partial<MatchProposal>, line: Partial<StatementLine> | null | undefined): string {
  return `${formatDisplayDate(line?.valueDate)} · ${p.matchType === "AUTO_TRANSFER" ? "Transfer" : "Chq"} → ${candidateText(p)}`;
}

/** "Candidate: BR #4 NORTHWIND · Δ +1.00 AED · 2d apart". */
export function conflictCandidateText(p: Partial<MatchProposal>): string {
  const diff = typeof p.amountDiff === "number" ? p.amountDiff : 0;
  const days = typeof p.dateDiffDays === "number" && p.dateDiffDays > 0 ? ` · ${p.dateDiffDays}d apart` : "";
  return `Candidate: ${candidateText(p)} · Δ ${formatAmountDiff(diff)}${days}`;
}

/**
 * Per automatic proposal (by position), a warning when its entry is proposed for other lines
 * too: one entry reconciles one line, so a cheque presented again (returned, then paid) gives
 * two proposals of which only one can be confirmed.
 */
export function sharedEntryWarnings(auto: readonly Partial<MatchProposal>[]): (string | null)[] {
  const byEntry = new Map<string, number[]>();
  auto.forEach((p, i) => {
    if (!hasCandidate(p)) return;
    const key = `${p.entityType}:${p.entityId}`;
    byEntry.set(key, [...(byEntry.get(key) ?? []), i]);
  });
  return auto.map((p, i) => {
    const all = hasCandidate(p) ? byEntry.get(`${p.entityType}:${p.entityId}`)! : [i];
    if (all.length < 2) return null;
    const others = all.filter((j) => j !== i).map((j) => j + 1);
    const cheque = trimmed(p.entryChequeNo);
    return `${candidateText(p)} is also proposed for match ${others.join(", ")}${cheque ? ` (cheque ${cheque} presented again?)` : ""}: an entry reconciles one line — confirm only one.`;
  });
}

export const hasCandidate = (p: Partial<MatchProposal>) => typeof p.entityId === "string" ? p.entityId !== "" : p.entityId !== null && p.entityId !== undefined;

/** The row the matched-entry panel shows for a proposal: the line with a link not yet written. */
export function previewRow(p: Partial<MatchProposal>, line: StatementLine | null, now = new Date()): ReconciliationRow {
  const link: ReconciliationLink = {
    id: `preview-${p.statementId}`,
    statementId: String(p.statementId),
    entityType: String(p.entityType ?? ""),
    entityId: String(p.entityId ?? ""),
    matchType: p.matchType === "CONFLICT" ? "MANUAL" : String(p.matchType ?? "MANUAL"),
    amountDiff: typeof p.amountDiff === "number" ? p.amountDiff : 0,
    dateDiffDays: typeof p.dateDiffDays === "number" ? p.dateDiffDays : 0,
    bankRef: p.bankRef ?? null,
    batchId: "",
    createdBy: null,
    createdAt: now.toISOString(),
  };
  return { statement: line ?? ({ id: String(p.statementId) } as StatementLine), link };
}
