// A statement's running balance checks its own lines: each line's amount must carry the balance
// of the line before to the balance printed on it. A line read twice, a column read one cell to
// the left or an amount read with the wrong sign breaks that chain where it happens, so the page
// can show it before anything is stored. Figures are compared in whole cents.
import type { StatementLineInput } from "@/lib/server-api";

import type { ListedAmount } from "./statement";

/** Which way the file runs: "oldest" when its first line is the earliest. */
export type BalanceOrder = "oldest" | "newest";

/** A line whose amount does not carry the balance before it to its own, with the figures. */
export interface BalanceMismatch {
  // Index into the rows of the line that disagrees; for a row of the file that is listed, not
  // imported, the line above its place.
  index: number;
  // The balance the line starts from: the one printed on the line before it, or carried over
  // the amounts of lines before it that print none.
  previous: number;
  // The line's effect on the balance: credit less debit.
  amount: number;
  expected: number;
  found: number;
  // The sheet row of a listed row whose amount the bank's balance carries but the lines leave
  // out: the balance of the imported lines breaks at its place.
  row?: number;
}

export interface BalanceCheck {
  order: BalanceOrder;
  // Lines checked: those with a balance and a balance before them to check against.
  checked: number;
  mismatches: BalanceMismatch[];
}

type Row = Pick<StatementLineInput, "debit" | "credit" | "balance"> & { date?: string };
type Listed = Row & Pick<ListedAmount, "row" | "before">;

const cents = (n: number | null | undefined): number | null =>
  typeof n === "number" && Number.isFinite(n) ? Math.round(n * 100) : null;

// The lines and the listed rows in sheet order, as columns (a statement may hold many thousand
// lines, and the check runs in the parse worker beside them): what each item is (a line's index,
// or -1 - k for listed row k), its effect on the balance and its printed balance in cents (NaN
// for none).
interface Items {
  n: number;
  source: Int32Array;
  amount: Float64Array;
  balance: Float64Array;
  rows: readonly Row[];
  listed: readonly Listed[];
}

function itemsOf(rows: readonly Row[], listed: readonly Listed[]): Items {
  const byPlace = [...listed].sort((a, b) => a.before - b.before);
  const n = rows.length + byPlace.length;
  const items: Items = { n, source: new Int32Array(n), amount: new Float64Array(n), balance: new Float64Array(n), rows, listed: byPlace };
  let i = 0;
  const put = (r: Row, source: number) => {
    items.source[i] = source;
    items.amount[i] = (cents(r.credit) ?? 0) - (cents(r.debit) ?? 0);
    items.balance[i++] = cents(r.balance) ?? NaN;
  };
  let k = 0;
  for (let index = 0; index <= rows.length; index++) {
    for (; k < byPlace.length && byPlace[k].before <= index; k++) put(byPlace[k], -1 - k);
    if (index < rows.length) put(rows[index], index);
  }
  return items;
}

const dateOf = (items: Items, i: number): string | undefined => {
  const s = items.source[i];
  return s >= 0 ? items.rows[s].date : items.listed[-1 - s].date;
};

// Two items of one day: both dated, the same day (the first ten characters of the ISO text).
function sameDay(a: string | undefined, b: string | undefined): boolean {
  if (typeof a !== "string" || typeof b !== "string" || a.length < 10 || b.length < 10) return false;
  for (let c = 0; c < 10; c++) if (a.charCodeAt(c) !== b.charCodeAt(c)) return false;
  return true;
}

// Past this many items a break looks no further for the line the day starts from.
const START_SCAN = 64;

/**
 * The items of one day (positions, in the file's order for the walk) in posting order, as the
 * balances tell it: from the balance carried in, the line that starts from it next; else a line
 * that prints no balance (a balance printed once for the day comes after them); else (the day's
 * first line, or a break) the line no other line of the day leads to. A file's order within a
 * day is not always the bank's (days newest first with each day's lines oldest first), so the
 * balances decide it.
 */
function dayOrder(items: Items, day: readonly number[], carriedIn: number | null): number[] {
  const { amount, balance } = items;
  const printed = (i: number) => !Number.isNaN(balance[i]);
  const byStart = new Map<number, { at: number; list: number[] }>();
  const ends = new Map<number, number>();
  const bare: number[] = [];
  day.forEach((it, i) => {
    if (!printed(it)) return void bare.push(i);
    const start = balance[it] - amount[it];
    let q = byStart.get(start);
    if (!q) byStart.set(start, (q = { at: 0, list: [] }));
    q.list.push(i);
    ends.set(balance[it], (ends.get(balance[it]) ?? 0) + 1);
  });
  const taken = new Uint8Array(day.length);
  const out: number[] = [];
  let carried = carriedIn;
  let nextBare = 0;
  let cursor = 0;
  while (out.length < day.length) {
    let pick = -1;
    const q = carried === null ? undefined : byStart.get(carried);
    if (q) {
      while (q.at < q.list.length && taken[q.list[q.at]]) q.at++;
      if (q.at < q.list.length) pick = q.list[q.at];
    }
    if (pick < 0 && nextBare < bare.length) pick = bare[nextBare++];
    if (pick < 0) {
      while (taken[cursor]) cursor++;
      pick = cursor;
      for (let i = cursor, seen = 0; i < day.length && seen < START_SCAN; i++) {
        const it = day[i];
        if (taken[i] || !printed(it)) continue;
        seen++;
        const start = balance[it] - amount[it];
        if ((ends.get(start) ?? 0) - (start === balance[it] ? 1 : 0) === 0) {
          pick = i;
          break;
        }
      }
    }
    const it = day[pick];
    taken[pick] = 1;
    out.push(it);
    if (printed(it)) ends.set(balance[it], ends.get(balance[it])! - 1);
    carried = printed(it) ? balance[it] : carried === null ? null : carried + amount[it];
  }
  return out;
}

// One walk in time order; `collect` false only counts (the wrong order disagrees on every line).
function walk(items: Items, order: BalanceOrder, collect: boolean): BalanceCheck & { agreeing: number } {
  const mismatches: BalanceMismatch[] = [];
  let checked = 0;
  let agreeing = 0;
  // The balance after the last line walked, in cents; null until a line prints one.
  let carried: number | null = null;
  // Listed rows walked since the last checked line: marked once a line after them is checked.
  let pending: BalanceMismatch[] = [];
  const { n, source, amount, balance } = items;
  const visit = (i: number) => {
    const found = Number.isNaN(balance[i]) ? null : balance[i];
    const s = source[i];
    if (s < 0) {
      if (carried !== null && collect) {
        const expected = carried + amount[i];
        const l = items.listed[-1 - s];
        pending.push({ index: Math.max(0, l.before - 1), previous: carried / 100, amount: amount[i] / 100, expected: expected / 100, found: (found ?? expected) / 100, row: l.row });
      }
      carried = found ?? (carried === null ? null : carried + amount[i]);
      return;
    }
    if (found === null) {
      // No balance on this line: carry the figure over it, so the next printed balance still checks.
      if (carried !== null) carried += amount[i];
      return;
    }
    if (carried !== null) {
      checked++;
      const expected: number = carried + amount[i];
      if (expected === found) agreeing++;
      else if (collect) {
        mismatches.push({ index: s, previous: carried / 100, amount: amount[i] / 100, expected: expected / 100, found: found / 100 });
      }
      if (pending.length > 0) mismatches.push(...pending);
      pending = [];
    }
    // The printed balance is where the next line starts, so one wrong line gives one mark.
    carried = found;
  };
  const at = (k: number) => (order === "oldest" ? k : n - 1 - k);
  for (let k = 0; k < n; ) {
    // A day's items, in the file's order for this walk (each item its own day when undated).
    const date = dateOf(items, at(k));
    let end = k + 1;
    while (end < n && sameDay(date, dateOf(items, at(end)))) end++;
    if (end === k + 1) visit(at(k));
    else {
      const day: number[] = [];
      for (let j = k; j < end; j++) day.push(at(j));
      for (const i of dayOrder(items, day, carried)) visit(i);
    }
    k = end;
  }
  // By line, a line's own mark before the mark of a listed row under it.
  mismatches.sort((a, b) => a.index - b.index || (a.row ?? 0) - (b.row ?? 0));
  return { order, checked, mismatches, agreeing };
}

/**
 * The running-balance check of a statement's lines, in whichever order the file runs: the order
 * in which more lines agree (the sheet's own order on a tie); within a day, the order the
 * balances give. Lines without a balance are never marked; the figure is carried over them to
 * the next line that prints one. The listed rows' amounts are carried too, and their places marked.
 */
export function checkBalanceChain(rows: readonly Row[], listed: readonly Listed[] = []): BalanceCheck {
  const items = itemsOf(rows, listed);
  const order = walk(items, "newest", false).agreeing > walk(items, "oldest", false).agreeing ? "newest" : "oldest";
  const { checked, mismatches } = walk(items, order, true);
  return { order, checked, mismatches };
}

/** The lines whose amount does not carry the balance of the line before, in sheet order. */
export function checkBalances(rows: readonly Row[], listed: readonly Listed[] = []): BalanceMismatch[] {
  return checkBalanceChain(rows, listed).mismatches;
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
  // The sheet row of a listed row's mark, 0 for a line's.
  row: Int32Array;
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
    row: new Int32Array(m.length),
  };
  m.forEach((x, i) => {
    marks.index[i] = x.index;
    marks.previous[i] = x.previous;
    marks.amount[i] = x.amount;
    marks.expected[i] = x.expected;
    marks.found[i] = x.found;
    marks.row[i] = x.row ?? 0;
  });
  return marks;
}

export const markBuffers = (m: BalanceMarks): ArrayBuffer[] => [m.index, m.previous, m.amount, m.expected, m.found, m.row].map((a) => a.buffer as ArrayBuffer);

/** The mark at position `at` of the packed marks. */
export function markAt(m: BalanceMarks, at: number): BalanceMismatch {
  const mark: BalanceMismatch = { index: m.index[at], previous: m.previous[at], amount: m.amount[at], expected: m.expected[at], found: m.found[at] };
  return m.row[at] > 0 ? { ...mark, row: m.row[at] } : mark;
}

/**
 * The position of line `index`'s first mark, or -1 when it is not marked. A line's own mark comes
 * before that of a listed row placed under it.
 */
export function markPosition(m: BalanceMarks, index: number): number {
  let lo = 0;
  let hi = m.index.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (m.index[mid] < index) lo = mid + 1;
    else hi = mid;
  }
  return lo < m.index.length && m.index[lo] === index ? lo : -1;
}
