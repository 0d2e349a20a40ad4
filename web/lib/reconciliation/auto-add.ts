// The auto add dialog's working state over the server's preview: which lines are to be added or
// kept out, what is selected, the party and reference typed per line, the filter, the totals and
// the request sent on confirm. Pure: the dialog keeps one `AutoAddState` and replaces it.
import type { AutoAddLine, AutoAddPreview, AutoAddSkippedLine } from "@/lib/server-api";

import { toCents } from "./matching";

export type AutoAddTab = "add" | "ignored" | "skipped";

const BUCKET_LABELS: Record<string, string> = {
  BP_CHEQUE: "Cheque",
  BP_TT: "Transfer",
  BR_CHEQUE: "Cheque",
  BR_TT: "Transfer",
  BR_CASH: "Cash",
  BD_CASH: "Cash",
  IGNORE_CHARGE: "Bank charge",
  IGNORE_CASH_DEPOSIT: "Cash deposit",
  MANUAL: "Review",
};

export const bucketLabel = (bucket: unknown): string => BUCKET_LABELS[String(bucket ?? "")] ?? String(bucket ?? "");

export function bucketClass(bucket: unknown): string {
  const b = String(bucket ?? "");
  if (b.startsWith("BP_")) return "bg-sky-100 text-sky-800 border-sky-300 dark:bg-sky-950 dark:text-sky-300";
  if (b.startsWith("BR_") || b.startsWith("BD_")) return "bg-emerald-100 text-emerald-800 border-emerald-300 dark:bg-emerald-950 dark:text-emerald-300";
  if (b.startsWith("IGNORE_")) return "bg-muted text-muted-foreground border-border";
  return "bg-amber-100 text-amber-800 border-amber-300 dark:bg-amber-950 dark:text-amber-300";
}

export interface AutoAddEdit {
  favouredTo: string;
  ref: string;
}

export interface AutoAddState {
  selected: ReadonlySet<string>;
  movedToIgnored: ReadonlySet<string>;
  movedToAdd: ReadonlySet<string>;
  edits: ReadonlyMap<string, AutoAddEdit>;
}

const idOf = (l: { statementId: unknown }) => String(l.statementId);
// A line counts as addable unless the server says otherwise.
export const isAddable = (l: AutoAddLine) => l.addable !== false;

/** The state for a fresh preview: nothing moved or edited, every addable line to add selected. */
export function initialAutoAdd(preview: AutoAddPreview): AutoAddState {
  return { selected: new Set(preview.add.filter(isAddable).map(idOf)), movedToIgnored: new Set(), movedToAdd: new Set(), edits: new Map() };
}

const blankToNull = (v: string) => (v.trim() === "" ? null : v);

/** The line as shown and sent: the typed party and reference, blanks as null. */
export function withEdit(line: AutoAddLine, edit: AutoAddEdit | undefined): AutoAddLine {
  return edit ? { ...line, favouredTo: blankToNull(edit.favouredTo), ref: blankToNull(edit.ref) } : line;
}

/** The "Add" and "Ignored" lists, in preview order, with the edits applied. */
export function workingLists(preview: AutoAddPreview, s: AutoAddState): { add: AutoAddLine[]; ignored: AutoAddLine[] } {
  const shown = (l: AutoAddLine) => withEdit(l, s.edits.get(idOf(l)));
  const stays = preview.add.filter((l) => !s.movedToIgnored.has(idOf(l)));
  const leaves = preview.add.filter((l) => s.movedToIgnored.has(idOf(l)));
  const comes = preview.ignored.filter((l) => s.movedToAdd.has(idOf(l)));
  const kept = preview.ignored.filter((l) => !s.movedToAdd.has(idOf(l)));
  return { add: [...stays, ...comes].map(shown), ignored: [...leaves, ...kept].map(shown) };
}

const without = (set: ReadonlySet<string>, id: string) => {
  const next = new Set(set);
  next.delete(id);
  return next;
};
const adding = (set: ReadonlySet<string>, id: string) => new Set(set).add(id);

/** "Ignore" on an "Add" row. */
export function ignoreLine(s: AutoAddState, id: string): AutoAddState {
  return { ...s, selected: without(s.selected, id), movedToIgnored: adding(s.movedToIgnored, id), movedToAdd: without(s.movedToAdd, id) };
}

/** "Add" on an "Ignored" row; a line the server cannot add stays where it is. */
export function addLine(s: AutoAddState, line: AutoAddLine): AutoAddState {
  if (!isAddable(line)) return s;
  const id = idOf(line);
  return { ...s, selected: adding(s.selected, id), movedToIgnored: without(s.movedToIgnored, id), movedToAdd: adding(s.movedToAdd, id) };
}

export function toggleSelected(s: AutoAddState, line: AutoAddLine): AutoAddState {
  const id = idOf(line);
  if (s.selected.has(id)) return { ...s, selected: without(s.selected, id) };
  return isAddable(line) ? { ...s, selected: adding(s.selected, id) } : s;
}

/** Whether every shown line that can be added is selected (the select button then clears). */
export function allShownSelected(s: AutoAddState, shown: readonly AutoAddLine[]): boolean {
  const addable = shown.filter(isAddable);
  return addable.length > 0 && addable.every((l) => s.selected.has(idOf(l)));
}

/** The select button: clears the shown lines when all are selected, else selects them; hidden lines keep theirs. */
export function toggleShown(s: AutoAddState, shown: readonly AutoAddLine[]): AutoAddState {
  const clear = allShownSelected(s, shown);
  const selected = new Set(s.selected);
  for (const l of shown.filter(isAddable)) (clear ? selected.delete(idOf(l)) : selected.add(idOf(l)));
  return { ...s, selected };
}

/**
 * Typing in one field of a line. The first edit starts from the line's own party and reference,
 * so typing a reference keeps the party the server proposed (and the other way round).
 */
export function editLine(s: AutoAddState, line: AutoAddLine, field: keyof AutoAddEdit, value: string): AutoAddState {
  const id = idOf(line);
  const base = s.edits.get(id) ?? { favouredTo: line.favouredTo ?? "", ref: line.ref ?? "" };
  return { ...s, edits: new Map(s.edits).set(id, { ...base, [field]: value }) };
}

const text = (v: unknown) => (v === null || v === undefined ? "" : String(v)).toLowerCase();

/** The rows of a tab that contain the filter text in one of their searched values. */
export function filterLines(lines: readonly AutoAddLine[], tab: "add" | "ignored", filter: string): AutoAddLine[] {
  const q = filter.trim().toLowerCase();
  if (!q) return [...lines];
  return lines.filter((l) => {
    const values = [l.description, l.chequeNo, l.bank, l.favouredTo, l.ref, ...(tab === "add" ? [l.bankRef] : []), l.paymentType, bucketLabel(l.bucket)];
    return values.some((v) => text(v).includes(q));
  });
}

export function filterSkipped(lines: readonly AutoAddSkippedLine[], filter: string): AutoAddSkippedLine[] {
  const q = filter.trim().toLowerCase();
  if (!q) return [...lines];
  return lines.filter((l) => [l.description, l.linkEntityType, l.linkMatchType].some((v) => text(v).includes(q)));
}

export interface AutoAddTotals {
  readyCount: number;
  readySum: number;
  selectedCount: number;
  selectedSum: number;
}

// Sums in whole cents, so forty lines of x.10 add up to what the bank shows.
const sum = (lines: readonly AutoAddLine[]) => lines.reduce((c, l) => c + (typeof l.amount === "number" && Number.isFinite(l.amount) ? toCents(l.amount) : 0), 0) / 100;

/** Totals of the whole "Add" list and of its selected lines, whatever the filter shows. */
export function autoAddTotals(addList: readonly AutoAddLine[], s: AutoAddState): AutoAddTotals {
  const picked = addList.filter((l) => s.selected.has(idOf(l)));
  return { readyCount: addList.length, readySum: sum(addList), selectedCount: picked.length, selectedSum: sum(picked) };
}

export interface AutoAddRequest {
  adds: { statementId: string; bucket: string; favouredTo: string | null; ref: string | null; bankRef: string | null }[];
  ignoredStatementIds: string[];
  unignoredStatementIds: string[];
}

/** The confirm: the selected "Add" lines in list order with their edits, and every move. */
export function autoAddRequest(preview: AutoAddPreview, s: AutoAddState): AutoAddRequest {
  const adds = workingLists(preview, s)
    .add.filter((l) => s.selected.has(idOf(l)))
    .map((l) => ({ statementId: idOf(l), bucket: String(l.bucket ?? ""), favouredTo: l.favouredTo ?? null, ref: l.ref ?? null, bankRef: l.bankRef ?? null }));
  return { adds, ignoredStatementIds: [...s.movedToIgnored], unignoredStatementIds: [...s.movedToAdd] };
}

/** "Added 3 entries · 1 already existed". */
export function addedMessage(added: number, matched: number): string {
  return `Added ${added} ${added === 1 ? "entry" : "entries"}${matched > 0 ? ` · ${matched} already existed` : ""}`;
}

const MATCH_LABELS: Record<string, string> = { AUTO_CHEQUE: "Auto · cheque", AUTO_TRANSFER: "Auto · transfer", MANUAL: "Manual" };
export const matchTypeLabel = (t: unknown) => MATCH_LABELS[String(t ?? "")] ?? String(t ?? "");

/** The statement side of an already-matched line, as the record detail shows it. */
export function matchedStatement(l: AutoAddSkippedLine): Record<string, unknown> {
  const credit = l.linkEntityType === "BANK_RECEIPT";
  return { valueDate: l.valueDate ?? null, chequeNo: l.chequeNo ?? null, txnType: credit ? "Credit" : "Debit", ...(credit ? { credit: l.amount } : { debit: l.amount }) };
}
