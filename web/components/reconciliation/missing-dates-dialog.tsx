"use client";

// The days, month by month, that fall in gaps between the imported statements' periods.
import { useMemo } from "react";

import { LoadError } from "@/components/admin/settings/load-error";
import { Badge } from "@/components/ui/badge";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { missingDaysByMonth, monthKey, statementPeriods } from "@/lib/reconciliation/dates";
import type { ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";

export interface MissingDatesDialogProps {
  rows: readonly ReconciliationRow[];
  imports: readonly StatementImport[];
  // Why the file list could not be read: without the files' periods no gap is known.
  importsError?: string | null;
  onRetryImports?: () => void;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function MissingDatesDialog({ rows, imports, importsError = null, onRetryImports, open, onOpenChange }: MissingDatesDialogProps) {
  const groups = useMemo(() => {
    if (!open) return [];
    const lines = rows.map((r) => r.statement);
    const months = [...new Set(lines.map((l) => monthKey(l.valueDate)).filter(Boolean))];
    return missingDaysByMonth(statementPeriods(imports, lines), months);
  }, [open, rows, imports]);
  const withGaps = groups.filter((g) => g.missing.length > 0);
  const total = withGaps.reduce((n, g) => n + g.missing.length, 0);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-xl">
        <DialogHeader>
          <DialogTitle>Missing statement dates</DialogTitle>
          <DialogDescription>Days falling in gaps between declared statement periods. Dateless days inside one statement&apos;s own period mean no transactions — not missing.</DialogDescription>
        </DialogHeader>
        {importsError !== null ? (
          <LoadError what="statement files" message={importsError} onRetry={() => onRetryImports?.()} />
        ) : rows.length === 0 ? (
          <p className="text-muted-foreground py-6 text-center text-sm">No statement lines imported yet.</p>
        ) : total === 0 ? (
          <div className="rounded border border-emerald-300 bg-emerald-50 p-4 text-sm text-emerald-800 dark:bg-emerald-950 dark:text-emerald-300">
            <div className="text-lg">✓</div>
            <div className="font-medium">Nothing missing — every date is covered.</div>
            <div>{plural(groups.length, "month", "months")} of statements imported with no gaps between them.</div>
          </div>
        ) : (
          <div className="max-h-[60vh] space-y-2 overflow-auto" data-slot="missing-months">
            {withGaps.map((g) => (
              <div key={g.key} className="rounded border p-3">
                <div className="mb-1 flex items-center gap-2">
                  <span className="font-medium">{g.label}</span>
                  <Badge variant="outline" className="border-amber-300 text-amber-800 dark:text-amber-300">{g.missing.length} missing</Badge>
                </div>
                <ul className="text-sm">
                  {g.ranges.map((r) => (
                    <li key={r.label}>· {r.label}</li>
                  ))}
                </ul>
              </div>
            ))}
            <p className="text-muted-foreground text-sm">{plural(total, "missing date", "missing dates")} in total.</p>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
