"use client";
// The reconciliation page: the year's statement lines against the records, with the dialogs that
// match them. Data, layout, table view and toolbar live in their own modules.
import { cn } from "@/lib/utils";
import { useYear } from "@/lib/year";

import { ReconciliationBody } from "./reconciliation-body";
import { useReconciliationData } from "./use-reconciliation-data";
import { useRecoLayout } from "./use-reco-layout";

export function ReconciliationView() {
  const { year } = useYear();
  const layout = useRecoLayout();
  const data = useReconciliationData(year);

  // While loading (lines or the table's preferences) only the title shows; the rest is laid out
  // but invisible, so showing it moves nothing and the table's page size is already the final one.
  const loading = data.loading || !layout.prefsLoaded;
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 p-6">
      <div>
        <h1 className="text-2xl font-semibold">Bank Reconciliation</h1>
        <p className={cn("text-muted-foreground text-sm", loading && "invisible")}>CBD statement lines matched against payments, receipts and deposits.</p>
      </div>
      {/* The first commit draws the title alone, so the answers are asked for at once; the rest is
          drawn with the table's preferences, the first answer, so it is drawn once, in the columns'
          final order and widths, while the lines are on their way. */}
      {layout.prefsLoaded && <ReconciliationBody year={year} data={data} layout={layout} loading={loading} />}
    </div>
  );
}
