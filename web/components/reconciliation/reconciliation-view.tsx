"use client";
// The reconciliation page: the year's statement lines against the records, with the dialogs that
// match them. Data, layout, table view and toolbar live in their own modules.
import { useMemo, useState } from "react";
import { toast } from "sonner";

import { workingYears } from "@/lib/format";
import { linkedRecordKeys } from "@/lib/reconciliation/matching";
import type { ReconciliationRow } from "@/lib/reconciliation/types";
import { useYear } from "@/lib/year";

import { AutoMatchPreviewDialog } from "./auto-match-preview-dialog";
import { refreshActivity } from "./confirm-toast";
import { ManualMatchDialog } from "./manual-match-dialog";
import { MatchedEntryPanel } from "./matched-entry-panel";
import { RecoFooter, RecoTable } from "./reco-table";
import { RecoToolbar } from "./reco-toolbar";
import { StatementFileButtons } from "./statement-file-buttons";
import { StatementImportButton } from "./statement-import-button";
import { useReconciliationData } from "./use-reconciliation-data";
import { useRecoLayout } from "./use-reco-layout";
import { useRecoTable } from "./use-reco-table";

export function ReconciliationView() {
  const { year } = useYear();
  const data = useReconciliationData(year);
  const layout = useRecoLayout();
  const [matchedRow, setMatchedRow] = useState<ReconciliationRow | null>(null);
  const [manualRow, setManualRow] = useState<ReconciliationRow | null>(null);
  const [autoOpen, setAutoOpen] = useState(false);
  const view = useRecoTable(data.rows, data.imports, data.preview, layout, {
    onOpen: (row, status) => (status === "done" ? setMatchedRow(row) : setManualRow(row)),
  });
  const years = useMemo(() => workingYears(), []);
  const linkedIds = useMemo(() => linkedRecordKeys(data.rows), [data.rows]);
  // After an import, a confirmed match or a deleted file: the preview again, and the activity feed.
  const afterMatch = () => {
    void data.refreshPreview().catch(() => {});
    refreshActivity();
  };

  // While loading (lines or the table's preferences) only the title shows; the table's box stays
  // mounted (hidden) so the page size follows it from the first render on.
  const loading = data.loading || !layout.prefsLoaded;
  const empty = view.monthRows.length === 0;
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 p-6">
      <div>
        <h1 className="text-2xl font-semibold">Bank Reconciliation</h1>
        {!loading && <p className="text-muted-foreground text-sm">CBD statement lines matched against payments, receipts and deposits.</p>}
      </div>
      <RecoToolbar
        hidden={loading}
        importButton={<StatementImportButton onImported={afterMatch} />}
        onAutoMatch={() => setAutoOpen(true)}
        onRefresh={() => toast.promise(data.refreshPreview(), { loading: "Re-matching…", success: "Preview refreshed", error: "Preview failed" })}
        fileButtons={
          <StatementFileButtons
            rows={data.rows}
            imports={data.imports}
            missingCount={view.missingCount}
            onDeleted={(batchId) => {
              data.removeImport(batchId);
              afterMatch();
            }}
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
      {loading ? null : empty ? (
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
        hidden={loading || view.matching === 0}
        containerRef={view.containerRef}
        headerRef={view.headerRef}
        firstRowRef={view.firstRowRef}
      />
      {!loading && view.matching > 0 && (
        <RecoFooter table={view.table} matching={view.matching} monthCount={view.monthRows.length} pageCount={view.pageRows.length} year={year} search={view.search} gapMode={view.gapMode} />
      )}
      <MatchedEntryPanel row={matchedRow} open={matchedRow !== null} onOpenChange={(o) => !o && setMatchedRow(null)} />
      <ManualMatchDialog row={manualRow} years={years} linkedIds={linkedIds} open={manualRow !== null} onOpenChange={(o) => !o && setManualRow(null)} onMatched={afterMatch} />
      <AutoMatchPreviewDialog open={autoOpen} onOpenChange={setAutoOpen} rows={data.rows} years={years} linkedIds={linkedIds} onConfirmed={afterMatch} />
    </div>
  );
}
