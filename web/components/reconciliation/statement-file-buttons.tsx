"use client";

// The reconciliation toolbar's "Missing dates" and "Files" buttons with the dialogs they open.
import { CalendarX, Files } from "lucide-react";
import { memo, useState } from "react";

import { Button } from "@/components/ui/button";
import type { ReconciliationRow, StatementImport } from "@/lib/reconciliation/types";

import { MissingDatesDialog } from "./missing-dates-dialog";
import { StatementFilesDialog } from "./statement-files/statement-files-dialog";

export interface StatementFileButtonsProps {
  rows: readonly ReconciliationRow[];
  imports: readonly StatementImport[];
  // Why the file list could not be read, while it could not; both dialogs say so, with Retry.
  importsError: string | null;
  onRetryImports: () => void;
  // Missing days in the month shown, for the button's count.
  missingCount: number;
  onDeleted: (batchId: string) => void;
}

// Drawn again only when its props change: the page drawing its table leaves it as it is.
export const StatementFileButtons = memo(function StatementFileButtons({ rows, imports, importsError, onRetryImports, missingCount, onDeleted }: StatementFileButtonsProps) {
  const [open, setOpen] = useState<"missing" | "files" | null>(null);
  const change = (which: "missing" | "files") => (next: boolean) => setOpen(next ? which : null);
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setOpen("missing")}>
        {/* Without the files' periods the gaps are not known. */}
        <CalendarX /> Missing dates{missingCount > 0 && importsError === null ? ` (${missingCount})` : ""}
      </Button>
      <Button variant="outline" size="sm" onClick={() => setOpen("files")}>
        <Files /> Files{imports.length > 0 ? ` (${imports.length})` : ""}
      </Button>
      <MissingDatesDialog rows={rows} imports={imports} importsError={importsError} onRetryImports={onRetryImports} open={open === "missing"} onOpenChange={change("missing")} />
      <StatementFilesDialog
        rows={rows}
        imports={imports}
        importsError={importsError}
        onRetryImports={onRetryImports}
        open={open === "files"}
        onOpenChange={change("files")}
        onDeleted={onDeleted}
      />
    </>
  );
});
