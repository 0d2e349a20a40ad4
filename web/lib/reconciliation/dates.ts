// Statement dates are UTC instants (midnight of the bank's day). Every view derives the calendar
// day the same way, from the instant's UTC day, so the shown date, the month and the gap checks
// can never disagree whatever the machine's zone. Moments (when a line was reconciled) are shown
// on the local calendar instead.
import { format } from "date-fns";

import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { memoByText } from "@/lib/text-memo";

const DAY_MS = 86_400_000;
const ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function instant(value: unknown): number | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const t = Date.parse(value);
  return Number.isNaN(t) ? null : t;
}

// A date-time written without a zone is the server's local time: its written day is its day.
const ZONELESS = /^(\d{4})-(\d{2})-(\d{2})[T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?$/;

function zonelessDay(value: string): string | null {
  const m = ZONELESS.exec(value.trim());
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getDate() === Number(m[3]) && d.getMonth() === Number(m[2]) - 1 ? `${m[1]}-${m[2]}-${m[3]}` : "";
}

function readDay(value: unknown): string {
  if (typeof value === "string") {
    const written = zonelessDay(value);
    if (written !== null) return written;
  }
  const t = instant(value);
  if (t === null) return "";
  const d = new Date(t);
  if (d.getUTCFullYear() < 0 || d.getUTCFullYear() > 9999) return "";
  return d.toISOString().slice(0, 10);
}

// A year's lines carry a few hundred distinct date texts: each is read once, not once per pass.
const dayOf = memoByText(readDay);

/** The UTC calendar day of the instant as "yyyy-MM-dd"; empty when unreadable. */
export function isoDay(value: unknown): string {
  return typeof value === "string" ? dayOf(value) : "";
}

// A local date on the given calendar day, for date-fns formatting.
function localDay(day: string): Date | null {
  const m = ISO_DAY.exec(day);
  if (!m) return null;
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
}

/** The date in "dd/MM/yy"; empty for a missing or unreadable value. */
export function formatDisplayDate(value: unknown): string {
  const d = localDay(isoDay(value));
  return d ? format(d, DEFAULT_DATE_FORMAT) : "";
}

// A moment (when something was done, not a bank's day) is shown on the user's own calendar day.
function readLocalDay(value: string): string {
  const written = zonelessDay(value);
  if (written !== null) return written;
  if (ISO_DAY.test(value.trim())) return readDay(value);
  const t = instant(value);
  if (t === null) return "";
  const d = new Date(t);
  if (d.getFullYear() < 0 || d.getFullYear() > 9999) return "";
  return format(d, "yyyy-MM-dd");
}
const localDayOf = memoByText(readLocalDay);

/** The local calendar day of a moment as "yyyy-MM-dd"; empty when unreadable. */
export function localIsoDay(value: unknown): string {
  return typeof value === "string" ? localDayOf(value) : "";
}

/**
 * A moment (such as when a line was reconciled) as "dd/MM/yy" on the local calendar; a text
 * without a zone is local time already. Empty for a missing or unreadable value.
 */
export function formatLocalDay(value: unknown): string {
  const d = typeof value === "string" ? localDay(localDayOf(value)) : null;
  return d ? format(d, DEFAULT_DATE_FORMAT) : "";
}

export function monthKey(value: unknown): string {
  return isoDay(value).slice(0, 7);
}

/** "Jan 2025" for "2025-01"; any other text unchanged. */
export function monthLabel(key: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(key);
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) return key;
  return `${MONTHS[Number(m[2]) - 1]} ${m[1]}`;
}

const dayNumber = (day: string) => Date.parse(`${day}T00:00:00Z`) / DAY_MS;
const dayText = (n: number) => new Date(n * DAY_MS).toISOString().slice(0, 10);

/** "05 Feb 2025", the long form used in the missing-day tooltips. */
export function longDayLabel(day: string): string {
  const m = ISO_DAY.exec(day);
  return m ? `${m[3]} ${MONTHS[Number(m[2]) - 1]} ${m[1]}` : day;
}

export interface Period {
  batchId: string;
  from: string;
  to: string;
}

interface PeriodImport {
  id: string;
  periodFrom?: string | null;
  periodTo?: string | null;
}
interface PeriodLine {
  valueDate?: unknown;
  importBatchId?: string | null;
  sourceFile?: string | null;
}

/** The periods that statements cover: the imports' declared periods, then one per batch of lines. */
export function statementPeriods(imports: readonly PeriodImport[], lines: readonly PeriodLine[]): Period[] {
  return withDeclaredPeriods(imports, linePeriods(lines));
}

/** One period per batch of lines (the import, else the source file), by earliest day. */
export function linePeriods(lines: readonly PeriodLine[]): Period[] {
  const groups = new Map<string, Period>();
  for (const l of lines) {
    const day = isoDay(l.valueDate);
    if (!day) continue;
    const key = l.importBatchId || `file:${l.sourceFile || "?"}`;
    const g = groups.get(key);
    if (!g) groups.set(key, { batchId: key, from: day, to: day });
    else {
      if (day < g.from) g.from = day;
      if (day > g.to) g.to = day;
    }
  }
  return [...groups.values()].sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
}

/** The imports' declared periods followed by the lines' own; the lines' alone without imports. */
export function withDeclaredPeriods(imports: readonly PeriodImport[], fromLines: readonly Period[]): Period[] {
  if (imports.length === 0) return [...fromLines];
  const declared = imports
    .map((i) => ({ batchId: i.id, from: isoDay(i.periodFrom), to: isoDay(i.periodTo) }))
    .filter((p) => p.from && p.to)
    .sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
  return [...declared, ...fromLines];
}

/** Days in gaps between periods, ascending; never before the first period or after the last. */
export function missingDays(periods: readonly { from: string; to: string }[]): string[] {
  const ps = periods
    .filter((p) => ISO_DAY.test(p.from) && ISO_DAY.test(p.to))
    .sort((a, b) => (a.from < b.from ? -1 : a.from > b.from ? 1 : 0));
  const out: string[] = [];
  let latest: number | null = null;
  for (const p of ps) {
    const from = dayNumber(p.from);
    if (latest !== null && from > latest + 1) for (let d = latest + 1; d < from; d++) out.push(dayText(d));
    const to = dayNumber(p.to);
    if (latest === null || to > latest) latest = to;
  }
  return out;
}

export interface DayRange {
  label: string;
  count: number;
}

/** Runs of consecutive days: "01/02/25" or "01/02/25 → 04/02/25 (4 days)". */
export function dayRanges(days: readonly string[]): DayRange[] {
  const sorted = [...new Set(days.filter((d) => ISO_DAY.test(d)))].sort();
  const out: DayRange[] = [];
  let i = 0;
  while (i < sorted.length) {
    let j = i;
    while (j + 1 < sorted.length && dayNumber(sorted[j + 1]) === dayNumber(sorted[j]) + 1) j++;
    const count = j - i + 1;
    const first = formatDisplayDate(sorted[i]);
    out.push({ label: count === 1 ? first : `${first} → ${formatDisplayDate(sorted[j])} (${count} days)`, count });
    i = j + 1;
  }
  return out;
}

export interface MonthGaps {
  key: string;
  label: string;
  missing: string[];
  ranges: DayRange[];
}

/** Missing days grouped by month; every given month appears, with or without gaps. */
export function missingDaysByMonth(periods: readonly { from: string; to: string }[], monthKeys: readonly string[]): MonthGaps[] {
  const groups = new Map<string, Set<string>>();
  for (const d of missingDays(periods)) {
    const k = d.slice(0, 7);
    if (!groups.has(k)) groups.set(k, new Set());
    groups.get(k)!.add(d);
  }
  for (const k of monthKeys) if (!groups.has(k)) groups.set(k, new Set());
  return [...groups.keys()].sort().map((key) => {
    const missing = [...groups.get(key)!].sort();
    return { key, label: monthLabel(key), missing, ranges: dayRanges(missing) };
  });
}
