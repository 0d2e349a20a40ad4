"use client";

// The imported statement files with their periods and counts, a preview of each file's lines, and
// deletion of a whole file (unlinking its matched records first).
import { Eye, EyeOff, FileX, Loader2 } from "lucide-react";
import { useMemo, useState } from "react";

import { LoadError } from "@/components/admin/settings/load-error";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { batchCounts, deleteTooltip, fileName, periodText, statementFileEntries, type StatementFileEntry } from "@/lib/reconciliation/statement-files";
import type { ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";

import { StatementFileDeleteView } from "./statement-file-delete-view";
import { StatementFileLines } from "./statement-file-lines";
import { useStatementFileDelete } from "./use-statement-file-delete";

export interface StatementFilesDialogProps {
  rows: readonly ReconciliationRow[];
  imports: readonly StatementImport[];
  // Why the file list could not be read: shown with Retry instead of a list made up of the lines.
  importsError?: string | null;
  onRetryImports?: () => void;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onDeleted: (batchId: string) => void;
}

const NO_COUNT = { lines: 0, reconciled: 0 };
const LEGACY_TIP = "Imported before periods were recorded — dates inferred from lines. Delete + re-upload for the exact period.";

export function StatementFilesDialog({ rows, imports, importsError = null, onRetryImports, open, onOpenChange, onDeleted }: StatementFilesDialogProps) {
  // Built only while open: the page's lines change far more often than anyone looks at its files.
  const entries = useMemo(() => (open ? statementFileEntries(rows, imports) : []), [open, rows, imports]);
  const counts = useMemo(() => batchCounts(open ? rows : []), [open, rows]);
  const [shown, setShown] = useState<string | null>(null);
  const del = useStatementFileDelete(onDeleted);

  const change = (next: boolean) => {
    if (!next) {
      del.reset();
      setShown(null);
    }
    onOpenChange(next);
  };
  const toggle = (id: string) => setShown((s) => (s === id ? null : id));
  const linesOf = (id: string) => rows.filter((r) => r.statement.importBatchId === id);

  return (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent className="sm:max-w-3xl">
        {del.confirming ? (
          <StatementFileDeleteView
            entry={del.confirming}
            lines={(counts.get(del.confirming.id) ?? NO_COUNT).lines}
            preview={del.preview}
            loading={del.loading}
            error={del.error}
            deleting={del.deleting === del.confirming.id}
            onCancel={del.cancel}
            onDelete={() => void del.remove(del.confirming!, true)}
          />
        ) : (
          <>
            <DialogHeader>
              <DialogTitle>Statement files</DialogTitle>
              <DialogDescription>Click a file to preview its transactions. Delete a file to remove all its lines, then re-upload it to record the correct period.</DialogDescription>
            </DialogHeader>
            {importsError !== null ? (
              <LoadError what="statement files" message={importsError} onRetry={() => onRetryImports?.()} />
            ) : entries.length === 0 ? (
              <p className="text-muted-foreground py-6 text-center text-sm">No statement files imported yet.</p>
            ) : (
              <ul className="max-h-[60vh] space-y-2 overflow-auto" data-slot="statement-files">
                {entries.map((e) => {
                  const count = counts.get(e.id) ?? NO_COUNT;
                  return (
                    <FileItem
                      key={e.id}
                      entry={e}
                      count={count}
                      open={shown === e.id}
                      deleting={del.deleting === e.id}
                      onToggle={() => toggle(e.id)}
                      onDelete={() => void del.start(e, count.reconciled, count.lines)}
                      lines={shown === e.id ? linesOf(e.id) : []}
                    />
                  );
                })}
              </ul>
            )}
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}

interface FileItemProps {
  entry: StatementFileEntry;
  count: { lines: number; reconciled: number };
  open: boolean;
  deleting: boolean;
  lines: readonly ReconciliationRow[];
  onToggle: () => void;
  onDelete: () => void;
}

function FileItem({ entry, count, open, deleting, lines, onToggle, onDelete }: FileItemProps) {
  const tip = open ? "Hide transactions" : "Preview transactions";
  return (
    <li className="rounded border p-2" data-file-id={entry.id}>
      <div className="flex items-center gap-2">
        <Button variant="ghost" size="icon" className="size-7" title={tip} aria-label={tip} onClick={onToggle}>
          {open ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
        </Button>
        <button type="button" className="min-w-0 flex-1 truncate text-left text-sm font-medium" title="Preview transactions" onClick={onToggle}>
          {fileName(entry)}
        </button>
        <Button variant="ghost" size="icon" className="size-7 text-red-600" title={deleteTooltip(count)} aria-label={`Delete ${fileName(entry)}`} disabled={deleting} onClick={onDelete}>
          {deleting ? <Loader2 className="size-4 animate-spin" /> : <FileX className="size-4" />}
        </Button>
      </div>
      <div className="text-muted-foreground mt-1 flex flex-wrap items-center gap-1.5 pl-9 text-xs">
        <span>
          {periodText(entry)}
          {entry.accountNumber ? ` · ${entry.accountNumber}` : ""}
        </span>
        <Badge variant="outline">{count.lines} lines</Badge>
        {count.reconciled > 0 && <Badge variant="outline" className="border-emerald-300 text-emerald-700">{count.reconciled} reconciled</Badge>}
        {entry.legacy && (
          <Badge variant="outline" className="border-amber-300 bg-amber-50 text-amber-800 dark:bg-amber-950 dark:text-amber-300" title={LEGACY_TIP}>
            legacy period
          </Badge>
        )}
      </div>
      {open && (
        <div className="mt-2">
          <StatementFileLines rows={lines} />
        </div>
      )}
    </li>
  );
}
