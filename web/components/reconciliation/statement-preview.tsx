"use client";

// What the import dialog shows of a parsed statement: its summary, the file's sections to take in
// or leave out, the lines whose amount does not carry the running balance, the rows that will not
// be imported and the lines outside the stated period, the duplicate check, and every line of the
// chosen tab (All / To add / Skipped), drawn as they scroll into view, each line that breaks the
// balance followed by its figures.
import { useLayoutEffect, useMemo, useRef, useState } from "react";

import { Badge } from "@/components/ui/badge";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { markAt, markPosition, type BalanceMarks } from "@/lib/statements/balance-check";
import type { StatementLines } from "@/lib/statements/lines";
import { balanceBreakText, countOf, statementDay, tabLines, visibleRows, withBreakRows, type PreviewTab } from "@/lib/statements/display";
import type { ReadStatement } from "@/lib/statements/parse-client";
import type { SectionChoice } from "@/lib/statements/choose";
import type { StatementSummary } from "@/lib/statements/statement";

import { StatementSections } from "./statement-sections";
import type { DuplicateCheck } from "./use-duplicate-check";

// Rows are one line high, so the list can tell which rows are in view without measuring them.
const ROW_HEIGHT = 32;
const OVERSCAN = 10;
// Of the lines outside the period, and of those that break the balance, this many are named.
const NAMED_OUTSIDE = 50;
const NAMED_BREAKS = 50;

export interface StatementPreviewProps {
  read: ReadStatement;
  check: DuplicateCheck;
  tab: PreviewTab;
  onTabChange: (tab: PreviewTab) => void;
  // The sections asked for and not yet read; the user's change of them; no change while importing.
  choosing: SectionChoice | null;
  onChoose: (choice: boolean[]) => void;
  importing: boolean;
}

export function StatementPreview({ read, check, tab, onTabChange, choosing, onChoose, importing }: StatementPreviewProps) {
  const { preview, previewError, checking } = check;
  const { summary: statement, lines, balance } = read;
  const outside = useMemo(() => new Set(statement.outsidePeriod ?? []), [statement]);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm">
        <span className="font-medium">
          {lines.length} statement lines found in {statement.sourceFile}
        </span>
        <span className="text-muted-foreground">
          Period {statementDay(statement.periodFrom)} → {statementDay(statement.periodTo)}
          {statement.accountNumber ? ` · Account ${statement.accountNumber}` : ""}
        </span>
        {checking && <span className="text-muted-foreground">Checking for duplicates…</span>}
        {preview && (
          <span className="flex gap-2">
            <Badge variant="default">{preview.newCount} new</Badge>
            <Badge variant="secondary">{preview.duplicateCount} duplicates</Badge>
          </span>
        )}
      </div>
      <StatementSections sections={statement.sections ?? []} choosing={choosing} disabled={importing} onChoose={onChoose} />
      <BalanceBreaks balance={balance} lines={lines} />
      <OutsidePeriod statement={statement} lines={lines} />
      <SkippedRows statement={statement} />
      {/* A file read without sections names what it left out. */}
      {(statement.sections ?? []).length === 0 && (statement.setAside ?? []).map((t, k) => (
        <p key={k} className="text-muted-foreground text-sm" data-testid="statement-set-aside">
          {`Left out: "${t.heading}" (${countOf(t.rows, "row", "rows")}), not statement lines`}
        </p>
      ))}
      {previewError && (
        <p className="text-destructive text-sm" role="alert">
          Duplicate check failed: {previewError} Import is still safe — duplicates are skipped server-side.
        </p>
      )}
      {preview && (
        <>
          <Tabs value={tab} onValueChange={(v) => onTabChange(v as PreviewTab)}>
            <TabsList>
              <TabsTrigger value="all">All ({lines.length})</TabsTrigger>
              <TabsTrigger value="new">To add ({preview.newCount})</TabsTrigger>
              <TabsTrigger value="dup">Skipped ({preview.duplicateCount})</TabsTrigger>
            </TabsList>
          </Tabs>
          <PreviewLines lines={lines} duplicates={preview.duplicates} outside={outside} balance={balance} tab={tab} />
        </>
      )}
    </div>
  );
}

// Lines whose amount does not carry the balance of the line before to their own: a line read
// twice, an amount read from the wrong column or with the wrong sign. Named with their figures
// before anything is stored; the import stays the user's choice.
function BalanceBreaks({ balance, lines }: { balance: BalanceMarks; lines: StatementLines }) {
  const count = balance.index.length;
  if (count === 0) return null;
  // Rows listed, not imported, whose amounts the bank's balance carries: the lines' balance
  // breaks at their places.
  const listed = balance.row.reduce((n, row) => (row > 0 ? n + 1 : n), 0);
  const broken = count - listed;
  const named = Math.min(count, NAMED_BREAKS);
  const items = [];
  for (let at = 0; at < named; at++) {
    const m = markAt(balance, at);
    const l = lines.at(m.index);
    items.push(
      <li key={`${m.index}-${m.row ?? 0}`} className="truncate" title={l?.description}>
        {m.row !== undefined ? "" : l ? `${statementDay(l.date)} · ${l.description}: ` : `Line ${m.index + 1}: `}
        {balanceBreakText(m)}
      </li>,
    );
  }
  return (
    <div className="border-destructive/40 bg-destructive/5 text-destructive rounded-md border p-2 text-sm" role="alert" data-testid="statement-balance-breaks">
      {broken > 0 && (
        <p className="font-medium">
          The running balance breaks at {countOf(broken, "line", "lines")}: {broken === 1 ? "its amount does" : "their amounts do"} not carry the balance before{" "}
          {broken === 1 ? "it" : "them"}.
        </p>
      )}
      {listed > 0 && (
        <p className="font-medium">
          The running balance moves at {countOf(listed, "row", "rows")} not imported: the imported lines&apos; balance breaks there.
        </p>
      )}
      <ul className="mt-1 max-h-16 overflow-auto text-xs">
        {items}
        {count > named && <li>and {count - named} more</li>}
      </ul>
    </div>
  );
}

// Lines whose date lies outside the period the file states: imported like the others, but named
// first so that a file of the wrong month or a misread date is seen before it is filed.
function OutsidePeriod({ statement, lines }: { statement: StatementSummary; lines: StatementLines }) {
  const indexes = statement.outsidePeriod ?? [];
  if (indexes.length === 0) return null;
  const named = indexes.slice(0, NAMED_OUTSIDE);
  return (
    <div className="rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100" role="alert" data-testid="statement-outside-period">
      <p className="font-medium">
        {countOf(indexes.length, "line is", "lines are")} dated outside the period {statementDay(statement.periodFrom)} → {statementDay(statement.periodTo)}:
      </p>
      <ul className="mt-1 max-h-16 overflow-auto text-xs">
        {named.map((i) => {
          const l = lines.at(i);
          return (
            <li key={i} className="truncate">
              {l ? `${statementDay(l.date)} · ${l.description}` : `line ${i + 1}`}
            </li>
          );
        })}
        {indexes.length > named.length && <li>and {indexes.length - named.length} more</li>}
      </ul>
    </div>
  );
}

// Rows of the sheet that have a date or an amount but give no line: listed with their row
// numbers, so that no money line is left out unseen.
export function SkippedRows({ statement }: { statement: Pick<StatementSummary, "skipped" | "skippedCount"> }) {
  const count = statement.skippedCount ?? 0;
  if (count === 0) return null;
  const listed = statement.skipped ?? [];
  return (
    <div className="rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100" role="alert" data-testid="statement-skipped-rows">
      <p className="font-medium">{countOf(count, "row of the sheet is", "rows of the sheet are")} not imported:</p>
      <ul className="mt-1 max-h-16 overflow-auto text-xs">
        {listed.map((s) => (
          <li key={s.row}>
            Row {s.row}: {s.reason}
          </li>
        ))}
        {count > listed.length && <li>and {count - listed.length} more</li>}
      </ul>
    </div>
  );
}

interface PreviewLinesProps {
  lines: StatementLines;
  duplicates: number[];
  outside: ReadonlySet<number>;
  balance: BalanceMarks;
  tab: PreviewTab;
}

function PreviewLines({ lines, duplicates, outside, balance, tab }: PreviewLinesProps) {
  const dups = useMemo(() => new Set(duplicates), [duplicates]);
  // A line that breaks the balance is followed by a row of its figures (a negative entry).
  const indexes = useMemo(() => withBreakRows(tabLines(lines.length, dups, tab), balance.index), [lines, dups, balance, tab]);
  const boxRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  // A new tab starts at its top; the box's height is known once it is laid out.
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    box.scrollTop = 0;
    setView({ top: 0, height: box.clientHeight });
  }, [indexes]);
  // Only the rows in view are read out of the statement's text and drawn.
  const { start, end } = visibleRows(indexes.length, view.top, view.height || 600, ROW_HEIGHT, OVERSCAN);
  return (
    <div
      ref={boxRef}
      className="max-h-[40vh] min-h-24 shrink overflow-auto rounded-md border"
      onScroll={(e) => setView({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight })}
      data-testid="statement-preview-lines"
    >
      {indexes.length === 0 ? (
        <p className="text-muted-foreground p-6 text-center text-sm">Nothing in this view.</p>
      ) : (
        <table className="w-full table-fixed text-sm" data-testid="statement-preview-table">
          <colgroup>
            <col className="w-24" />
            <col className="w-20" />
            <col />
            <col className="w-28" />
            <col className="w-28" />
            <col className="w-40" />
          </colgroup>
          <thead className="bg-muted sticky top-0 z-10">
            <tr className="text-left">
              <th className="px-2 py-1.5 font-medium">Value date</th>
              <th className="px-2 py-1.5 font-medium">Type</th>
              <th className="px-2 py-1.5 font-medium">Description</th>
              <th className="px-2 py-1.5 text-right font-medium">Debit</th>
              <th className="px-2 py-1.5 text-right font-medium">Credit</th>
              <th className="px-2 py-1.5 font-medium">Status</th>
            </tr>
          </thead>
          <tbody>
            {start > 0 && <tr aria-hidden style={{ height: start * ROW_HEIGHT }} />}
            {indexes.slice(start, end).map((entry) => {
              if (entry < 0) {
                const at = -1 - entry;
                if (at >= balance.index.length) return null;
                const text = balanceBreakText(markAt(balance, at));
                return (
                  <tr key={entry} className="bg-destructive/5" style={{ height: ROW_HEIGHT }} data-testid="statement-balance-break">
                    <td colSpan={6} className="text-destructive truncate px-2 py-1 pl-6 text-xs font-medium" title={text}>
                      ↳ {text}
                    </td>
                  </tr>
                );
              }
              const index = entry;
              const row = lines.at(index);
              if (!row) return null;
              const dup = dups.has(index);
              // A listed row's mark stands under the line above its place; that line is sound.
              const at = markPosition(balance, index);
              const broken = at >= 0 && balance.row[at] === 0;
              return (
                <tr key={index} className={broken ? "bg-destructive/5 border-t" : "border-t"} style={{ height: ROW_HEIGHT }} data-balance-break={broken || undefined}>
                  <td className="px-2 py-1 whitespace-nowrap">{statementDay(row.valueDate)}</td>
                  <td className="px-2 py-1">{row.txnType}</td>
                  <td className="truncate px-2 py-1" title={row.description}>
                    {row.description}
                  </td>
                  <td className="px-2 py-1 text-right tabular-nums">{row.debit ?? ""}</td>
                  <td className="px-2 py-1 text-right tabular-nums">{row.credit ?? ""}</td>
                  <td className="px-2 py-1 whitespace-nowrap">
                    <Badge variant={dup ? "secondary" : "outline"}>{dup ? "duplicate" : "new"}</Badge>
                    {outside.has(index) && (
                      <Badge variant="outline" className="ml-1 border-amber-400 text-amber-700 dark:text-amber-300">
                        outside period
                      </Badge>
                    )}
                  </td>
                </tr>
              );
            })}
            {end < indexes.length && <tr aria-hidden style={{ height: (indexes.length - end) * ROW_HEIGHT }} />}
          </tbody>
        </table>
      )}
    </div>
  );
}
