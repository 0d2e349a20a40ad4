"use client";

// What the import dialog shows of a parsed statement: its summary, the duplicate check, and the
// lines of the chosen tab (All / To add / Skipped), the first ones only.
import { useMemo } from "react";

import { Badge } from "@/components/ui/badge";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import type { StatementLines } from "@/lib/statements/lines";
import { previewLines, statementDay, type PreviewTab } from "@/lib/statements/display";
import type { ReadStatement } from "@/lib/statements/parse-client";

import type { DuplicateCheck } from "./use-duplicate-check";

// Drawing many thousand rows at once would hold the page for seconds.
const SHOWN_LINES = 500;

export interface StatementPreviewProps {
  read: ReadStatement;
  check: DuplicateCheck;
  tab: PreviewTab;
  onTabChange: (tab: PreviewTab) => void;
}

export function StatementPreview({ read, check, tab, onTabChange }: StatementPreviewProps) {
  const { preview, previewError, checking } = check;
  const { summary: statement, lines } = read;
  return (
    <div className="flex min-h-0 flex-col gap-3">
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
          <PreviewLines lines={lines} duplicates={preview.duplicates} tab={tab} />
        </>
      )}
    </div>
  );
}

function PreviewLines({ lines, duplicates, tab }: { lines: StatementLines; duplicates: number[]; tab: PreviewTab }) {
  const dups = useMemo(() => new Set(duplicates), [duplicates]);
  // Only the lines drawn are read out of the statement's text.
  const { shown, total } = useMemo(() => previewLines(lines, dups, tab, SHOWN_LINES), [lines, dups, tab]);
  return (
    <div className="max-h-[40vh] overflow-auto rounded-md border">
      {total === 0 ? (
        <p className="text-muted-foreground p-6 text-center text-sm">Nothing in this view.</p>
      ) : (
        <table className="w-full text-sm" data-testid="statement-preview-table">
          <thead className="bg-muted/50 sticky top-0">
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
            {shown.map(({ row, index, dup }) => (
              <tr key={index} className="border-t">
                <td className="px-2 py-1 whitespace-nowrap">{statementDay(row.valueDate)}</td>
                <td className="px-2 py-1">{row.txnType}</td>
                <td className="max-w-[22rem] truncate px-2 py-1" title={row.description}>
                  {row.description}
                </td>
                <td className="px-2 py-1 text-right tabular-nums">{row.debit ?? ""}</td>
                <td className="px-2 py-1 text-right tabular-nums">{row.credit ?? ""}</td>
                <td className="px-2 py-1">
                  <Badge variant={dup ? "secondary" : "outline"}>{dup ? "duplicate" : "new"}</Badge>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {total > SHOWN_LINES && (
        <p className="text-muted-foreground p-2 text-center text-xs">
          Showing the first {SHOWN_LINES} of {total} lines
        </p>
      )}
    </div>
  );
}
