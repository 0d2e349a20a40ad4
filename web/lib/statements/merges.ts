// Merged cells of a sheet, as the statement reads them: a merge's value belongs to its first
// row; the rows under it only learn which of their cells it covers and, in its first column, its
// value (the parser decides whether that row continues the line above or takes the value).
import type { Cell } from "./cells";

export interface CellRange {
  s: { r: number; c: number };
  e: { r: number; c: number };
}

// Past this many merged rows in all the sheet is refused rather than walked.
const MAX_MERGED_ROWS = 2_000_000;

/**
 * Per sheet row, the columns a merge from an earlier row covers: the merge's value in its first
 * column, null in the others. Rows from `rowEnd` on are left out.
 */
export function coveredFromAbove(merges: readonly CellRange[], valueAt: (r: number, c: number) => Cell, rowEnd: number): Map<number, Map<number, Cell>> {
  const out = new Map<number, Map<number, Cell>>();
  let budget = MAX_MERGED_ROWS;
  for (const m of merges) {
    const last = Math.min(m.e.r, rowEnd - 1);
    if (last <= m.s.r) continue;
    budget -= (last - m.s.r) * (m.e.c - m.s.c + 1);
    if (budget < 0) throw new Error("The sheet has more merged cells than a statement can hold");
    const value = valueAt(m.s.r, m.s.c);
    for (let r = m.s.r + 1; r <= last; r++) {
      let cols = out.get(r);
      if (!cols) out.set(r, (cols = new Map()));
      for (let c = m.s.c; c <= m.e.c; c++) cols.set(c, c === m.s.c ? value : null);
    }
  }
  return out;
}

/** Whether a merge spanning columns starts at the cell. */
export function spanStarts(merges: readonly CellRange[]): ((r: number, c: number) => boolean) | undefined {
  const starts = new Set<string>();
  for (const m of merges) if (m.e.c > m.s.c) starts.add(`${m.s.r}:${m.s.c}`);
  return starts.size === 0 ? undefined : (r, c) => starts.has(`${r}:${c}`);
}
