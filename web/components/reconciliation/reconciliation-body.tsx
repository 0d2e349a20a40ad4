"use client";
// The page below its title: the toolbar, the statement table with its note, and the dialogs that
// match lines, over the data and the column layout the page holds.
import { useCallback, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { ErrorDisplay } from "@/components/frame/error-display";
import { workingYears } from "@/lib/format";
import { linkedRecordKeys } from "@/lib/reconciliation/matching";
import type { ReconciliationRow } from "@/lib/reconciliation/types";
import type { StatementImportResult } from "@/lib/server-api";

import { AutoMatchPreviewDialog } from "./auto-match-preview-dialog";
import { refreshActivity } from "./confirm-toast";
import { ManualMatchDialog } from "./manual-match-dialog";
import { MatchedEntryPanel } from "./matched-entry-panel";
import { RecoFooter, RecoTable } from "./reco-table";
import { RecoToolbar } from "./reco-toolbar";
import { RowDialogHost, type RowDialogHandle } from "./row-dialog-host";
import { StatementFileButtons } from "./statement-file-buttons";
import { StatementImportButton } from "./statement-import-button";
import type { useReconciliationData } from "./use-reconciliation-data";
import type { useRecoLayout } from "./use-reco-layout";
import { useRecoTable } from "./use-reco-table";

export interface ReconciliationBodyProps {
  year: number;
  data: ReturnType<typeof useReconciliationData>;
  layout: ReturnType<typeof useRecoLayout>;
  loading: boolean;
}

export function ReconciliationBody({ year, data, layout, loading }: ReconciliationBodyProps) {
  const matched = useRef<RowDialogHandle>(null);
  const manual = useRef<RowDialogHandle>(null);
  const [autoOpen, setAutoOpen] = useState(false);
  const view = useRecoTable(data.rows, data.imports, data.preview, layout, {
    onOpen: (row, status) => (status === "done" ? matched : manual).current?.open(row),
  });
  const years = useMemo(() => workingYears(), []);
  const linkedIds = useMemo(() => linkedRecordKeys(data.rows), [data.rows]);
  // After an import, a confirmed match or a deleted file: the preview again, and the activity feed.
  // The handlers stay the same functions, so the buttons and closed dialogs are not drawn again
  // with the table.
  const { refreshPreview, removeImport, takeImport } = data;
  const afterMatch = useCallback(() => {
    void refreshPreview().catch(() => {});
    refreshActivity();
  }, [refreshPreview]);
  const onImported = useCallback(
    (result: StatementImportResult) => {
      takeImport(Array.isArray(result.added) ? result.added : []);
      afterMatch();
    },
    [takeImport, afterMatch],
  );
  const onDeleted = useCallback(
    (batchId: string) => {
      removeImport(batchId);
      afterMatch();
    },
    [removeImport, afterMatch],
  );
  const matchedPanel = useCallback((row: ReconciliationRow | null, onOpenChange: (open: boolean) => void) => <MatchedEntryPanel row={row} open={row !== null} onOpenChange={onOpenChange} />, []);
  const manualDialog = useCallback(
    (row: ReconciliationRow | null, onOpenChange: (open: boolean) => void) => (
      <ManualMatchDialog row={row} years={years} linkedIds={linkedIds} open={row !== null} onOpenChange={onOpenChange} onMatched={afterMatch} />
    ),
    [years, linkedIds, afterMatch],
  );

  // While loading the toolbar, the table's box and the footer stay mounted (invisible), so the page
  // size follows the box as it will be shown from the first render on.
  // A refused load shows why, with Retry, in place of the table: no lines are no statement.
  const refused = !loading && data.loadError !== null;
  const hidden = loading || refused;
  const empty = view.monthRows.length === 0;
  return (
    <>
      <RecoToolbar
        hidden={hidden}
        importButton={<StatementImportButton onImported={onImported} />}
        onAutoMatch={() => setAutoOpen(true)}
        onRefresh={() => toast.promise(data.refreshPreview(), { loading: "Re-matching…", success: "Preview refreshed", error: "Preview failed" })}
        fileButtons={
          <StatementFileButtons
            rows={data.rows}
            imports={data.imports}
            importsError={data.importsError}
            onRetryImports={data.refreshImports}
            missingCount={view.missingCount}
            onDeleted={onDeleted}
          />
        }
        month={view.month}
        months={view.months}
        onMonth={view.setMonth}
        search={view.search}
        onSearch={view.setSearch}
        matchCount={view.matching}
        monthCount={view.monthRows.length}
        counts={view.counts}
        statusFilter={view.statusFilter}
        onChip={view.toggleChip}
      />
      {refused ? (
        <div className="flex justify-center pt-10">
          <ErrorDisplay title="Failed to load bank reconciliation" message={data.loadError!} onRetry={data.retry} />
        </div>
      ) : loading ? null : empty ? (
        <p className="text-muted-foreground py-10 text-center">No statement lines yet — import your first bank statement to begin.</p>
      ) : view.matching === 0 ? (
        <p className="text-muted-foreground py-10 text-center">
          {view.search.trim() ? `No lines match "${view.search.trim()}" — try a different search term.` : "No lines match the current filters."}
        </p>
      ) : null}
      <RecoTable
        table={view.table}
        items={view.items}
        layout={layout}
        search={view.search}
        hidden={hidden || view.matching === 0}
        containerRef={view.containerRef}
        headerRef={view.headerRef}
        firstRowRef={view.firstRowRef}
      />
      {!refused && (loading || view.matching > 0) && (
        <RecoFooter
          table={view.table}
          matching={view.matching}
          monthCount={view.monthRows.length}
          pageCount={view.pageRows.length}
          year={year}
          search={view.search}
          gapMode={view.gapMode}
          hidden={loading}
        />
      )}
      <RowDialogHost handle={matched}>{matchedPanel}</RowDialogHost>
      <RowDialogHost handle={manual}>{manualDialog}</RowDialogHost>
      <AutoMatchPreviewDialog open={autoOpen} onOpenChange={setAutoOpen} rows={data.rows} years={years} linkedIds={linkedIds} onConfirmed={afterMatch} />
    </>
  );
}
