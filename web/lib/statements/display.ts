// The statement's ISO texts are UTC midnights: shown by their calendar day, whatever the zone.
import { format, parseISO } from "date-fns";

import type { BalanceMismatch } from "./balance-check";

export function statementDay(iso: string): string {
  const d = parseISO(iso.slice(0, 10));
  return Number.isNaN(d.getTime()) ? iso : format(d, "dd/MM/yy");
}

export function unsupportedFileMessage(name: string): string {
  return `Unsupported file: ${name} (expected .xlsx or .xls)`;
}

export function importedMessage(added: number, skipped: number): string {
  return `Imported ${added} new lines${skipped > 0 ? `, skipped ${skipped} duplicates` : ""}`;
}

export type PreviewTab = "new" | "all" | "dup";

/** The indexes of the lines a tab of the preview lists, in sheet order: every one of them. */
export function tabLines(count: number, duplicates: ReadonlySet<number>, tab: PreviewTab): number[] {
  const out: number[] = [];
  for (let index = 0; index < count; index++) {
    if (tab === "all" || duplicates.has(index) === (tab === "dup")) out.push(index);
  }
  return out;
}

/**
 * The rows of a list of fixed-height rows that a scrolled box shows, with `overscan` rows either
 * side: a statement of a year holds many thousand lines, and only these are drawn.
 */
export function visibleRows(count: number, scrollTop: number, viewHeight: number, rowHeight: number, overscan: number): { start: number; end: number } {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewHeight)) / rowHeight);
  return { start: Math.max(0, Math.min(count, first - overscan)), end: Math.min(count, last + overscan) };
}

/** "<n> line" or "<n> lines". */
export const countOf = (n: number, one: string, many: string): string => `${n} ${n === 1 ? one : many}`;

const money = new Intl.NumberFormat("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** What a line that breaks the running balance shows: the balance found, and the one expected. */
export function balanceBreakText(m: BalanceMismatch): string {
  const sign = m.amount < 0 ? "−" : "+";
  if (m.row !== undefined) {
    return `Row ${m.row}, not imported, moves the balance: ${money.format(m.previous)} ${sign} ${money.format(Math.abs(m.amount))} = ${money.format(m.found)}`;
  }
  return `Balance ${money.format(m.found)} does not follow: ${money.format(m.previous)} ${sign} ${money.format(Math.abs(m.amount))} = ${money.format(m.expected)} expected`;
}

/**
 * The rows of a tab's list: each line's index, and after a marked line one row per mark it has
 * (its own, and a listed row's placed under it), given as the mark's position negated less one
 * (-1 - position). Both lists ascend.
 */
export function withBreakRows(indexes: readonly number[], marked: ArrayLike<number>): number[] {
  if (marked.length === 0) return indexes as number[];
  const out: number[] = [];
  let m = 0;
  for (const index of indexes) {
    out.push(index);
    while (m < marked.length && marked[m] < index) m++;
    for (; m < marked.length && marked[m] === index; m++) out.push(-1 - m);
  }
  return out;
}
