"use client";

// The four figures at the top of the auto add dialog.
import type { AutoAddTotals } from "@/lib/reconciliation/auto-add";

function Card({ title, value, note }: { title: string; value: number; note: string }) {
  return (
    <div className="rounded-md border p-3">
      <div className="text-muted-foreground text-xs">{title}</div>
      <div className="text-xl font-semibold tabular-nums">{value}</div>
      <div className="text-muted-foreground text-xs">{note}</div>
    </div>
  );
}

export function AutoAddSummary({ totals, ignored, matched }: { totals: AutoAddTotals; ignored: number; matched: number }) {
  return (
    <div className="grid grid-cols-2 gap-2 md:grid-cols-4" data-slot="auto-add-summary">
      <Card title="Ready to add" value={totals.readyCount} note={`AED ${totals.readySum.toFixed(2)} available`} />
      <Card title="Selected" value={totals.selectedCount} note={`AED ${totals.selectedSum.toFixed(2)}`} />
      <Card title="Ignored" value={ignored} note="Kept out of this batch" />
      <Card title="Already matched" value={matched} note="Matched in Bank Reconciliation" />
    </div>
  );
}
