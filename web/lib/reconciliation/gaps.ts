// The page's interleaving of month dividers and missing-day rows between the data rows.
import { dayRanges, isoDay, longDayLabel, monthKey, monthLabel } from "./dates";

export type ViewItem<R> =
  | { kind: "row"; row: R }
  | { kind: "divider"; key: string; text: string }
  | { kind: "gap"; key: string; text: string; tooltip: string };

export function dividerText(key: string): string {
  return `— ${monthLabel(key)} —`;
}

export function gapTexts(days: readonly string[]): { text: string; tooltip: string } {
  const ranges = dayRanges(days).map((r) => r.label).join(" · ");
  const n = days.length;
  return {
    text: `⋯ ${ranges} · ${n} ${n === 1 ? "day" : "days"} missing ⋯`,
    tooltip: `Missing: ${days.map(longDayLabel).join(", ")}`,
  };
}

/** Days of `missing` (ascending) strictly between two days, whichever comes first. */
export function daysBetween(missing: readonly string[], a: string, b: string): string[] {
  const [lo, hi] = a < b ? [a, b] : [b, a];
  // Binary search for the first day after lo, so each pair costs log(n) plus what it returns.
  let i = 0;
  let j = missing.length;
  while (i < j) {
    const m = (i + j) >> 1;
    if (missing[m] <= lo) i = m + 1;
    else j = m;
  }
  const out: string[] = [];
  for (; i < missing.length && missing[i] < hi; i++) out.push(missing[i]);
  return out;
}

/**
 * The page's rows with dividers (only when showing all months) and gap rows. `missing` is
 * `missingDays` of the statement periods; the result keeps the rows' order.
 */
export function interleave<R>(
  rows: readonly R[],
  valueDateOf: (r: R) => unknown,
  missing: readonly string[],
  allMonths: boolean,
): ViewItem<R>[] {
  const out: ViewItem<R>[] = [];
  let prevDay = "";
  let prevMonth: string | null = null;
  rows.forEach((row, i) => {
    const day = isoDay(valueDateOf(row));
    const month = monthKey(valueDateOf(row));
    if (allMonths && (i === 0 || month !== prevMonth)) out.push({ kind: "divider", key: `divider-${i}-${month}`, text: dividerText(month) });
    if (i > 0 && day && prevDay && day !== prevDay) {
      const between = daysBetween(missing, prevDay, day);
      if (between.length > 0) out.push({ kind: "gap", key: `gap-${i}-${between[0]}`, ...gapTexts(between) });
    }
    out.push({ kind: "row", row });
    prevDay = day;
    prevMonth = month;
  });
  return out;
}

