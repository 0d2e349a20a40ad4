// A statement's running balance checks its own lines: each line's amount must carry the balance
// of the line before to the balance printed on it. A line read twice, a column read one cell to
// the left or an amount read with the wrong sign breaks that chain where it happens, so the page
// can show it before anything is stored. Figures are compared in whole cents.
import type { StatementLineInput } from "@/lib/server-api";

/** Which way the file runs: "oldest" when its first line is the earliest. */
export type BalanceOrder = "oldest" | "newest";

/** A line whose amount does not carry the balance before it to its own, with the figures. */
export interface BalanceMismatch {
  // Index into the rows of the line that disagrees.
  index: number;
  // The balance the line starts from: the one printed on the line before it, or carried over
  // the amounts of lines before it that print none.
  previous: number;
  // The line's effect on the balance: credit less debit.
  amount: number;
  expected: number;
  found: number;
}

export interface BalanceCheck {
  order: BalanceOrder;
  // Lines checked: those with a balance and a balance before them to check against.
  checked: number;
  mismatches: BalanceMismatch[];
}

type Row = Pick<StatementLineInput, "debit" | "credit" | "balance">;

const cents = (n: number | null | undefined): number | null =>
  typeof n === "number" && Number.isFinite(n) ? Math.round(n * 100) : null;

// One walk in time order; `collect` false only counts (the wrong order disagrees on every line).
function walk(rows: readonly Row[], order: BalanceOrder, collect: boolean): BalanceCheck & { agreeing: number } {
  const mismatches: BalanceMismatch[] = [];
  let checked = 0;
  let agreeing = 0;
  // The balance after the last line walked, in cents; null until a line prints one.
  let carried: number | null = null;
  const n = rows.length;
  for (let k = 0; k < n; k++) {
    const index = order === "oldest" ? k : n - 1 - k;
    const row = rows[index];
    const amount = (cents(row.credit) ?? 0) - (cents(row.debit) ?? 0);
    const found = cents(row.balance);
    if (found === null) {
      // No balance on this line: carry the figure over it, so the next printed balance still checks.
      if (carried !== null) carried += amount;
      continue;
    }
    if (carried !== null) {
      checked++;
      const expected: number = carried + amount;
      if (expected === found) agreeing++;
      else if (collect) {
        mismatches.push({ index, previous: carried / 100, amount: amount / 100, expected: expected / 100, found: found / 100 });
      }
    }
    // The printed balance is where the next line starts, so one wrong line gives one mark.
    carried = found;
  }
  if (order === "newest") mismatches.reverse();
  return { order, checked, mismatches, agreeing };
}

/**
 * The running-balance check of a statement's lines, in whichever order the file runs: the order
 * in which more lines agree (the sheet's own order on a tie). Lines without a balance are never
 * marked; the figure is carried over them to the next line that prints one.
 */
export function checkBalanceChain(rows: readonly Row[]): BalanceCheck {
  const order = walk(rows, "newest", false).agreeing > walk(rows, "oldest", false).agreeing ? "newest" : "oldest";
  const { checked, mismatches } = walk(rows, order, true);
  return { order, checked, mismatches };
}

/** The lines whose amount does not carry the balance of the line before, in sheet order. */
export function checkBalances(rows: readonly Row[]): BalanceMismatch[] {
  return checkBalanceChain(rows).mismatches;
}

/**
 * The marks of a check as typed arrays, sent from the parse worker without a copy: a file whose
 * balance column is no running balance marks every line, and many thousand objects would cost the
 * page's thread seconds to take in.
 */
export interface BalanceMarks {
  order: BalanceOrder;
  checked: number;
  // Ascending indexes of the marked lines; the figures at the same positions.
  index: Int32Array;
  previous: Float64Array;
  amount: Float64Array;
  expected: Float64Array;
  found: Float64Array;
}

export function packMarks(check: BalanceCheck): BalanceMarks {
  const m = check.mismatches;
  const marks: BalanceMarks = {
    order: check.order,
    checked: check.checked,
    index: new Int32Array(m.length),
    previous: new Float64Array(m.length),
    amount: new Float64Array(m.length),
    expected: new Float64Array(m.length),
    found: new Float64Array(m.length),
  };
  m.forEach((x, i) => {
    marks.index[i] = x.index;
    marks.previous[i] = x.previous;
    marks.amount[i] = x.amount;
    marks.expected[i] = x.expected;
    marks.found[i] = x.found;
  });
  return marks;
}

export const markBuffers = (m: BalanceMarks): ArrayBuffer[] => [m.index, m.previous, m.amount, m.expected, m.found].map((a) => a.buffer as ArrayBuffer);

/** The mark at position `at` of the packed marks. */
export function markAt(m: BalanceMarks, at: number): BalanceMismatch {
  return { index: m.index[at], previous: m.previous[at], amount: m.amount[at], expected: m.expected[at], found: m.found[at] };
}

/** The position of line `index` among the marks, or -1 when it is not marked. */
export function markPosition(m: BalanceMarks, index: number): number {
  let lo = 0;
  let hi = m.index.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (m.index[mid] === index) return mid;
    if (m.index[mid] < index) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}
