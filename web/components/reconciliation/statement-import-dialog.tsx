"use client";

// Import of one bank statement file: picked or dropped, parsed in a worker, checked against the
// lines the server holds, then sent whole; the server skips what it already has.
import { FileUp, Loader2 } from "lucide-react";
import { useRef, useState, type ChangeEvent, type KeyboardEvent } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { toastWriteError } from "@/lib/writes/write-toast";
import { importBankStatement, type StatementImportResult } from "@/lib/server-api";
import { useWriteSettled } from "@/lib/use-write-settled";
import { byteListText } from "@/lib/statements/byte-list-client";
import { importedMessage, type PreviewTab } from "@/lib/statements/display";
import { cn } from "@/lib/utils";

import { SkippedRows, StatementPreview } from "./statement-preview";
import { useDuplicateCheck } from "./use-duplicate-check";
import { useStatementFile } from "./use-statement-file";

export interface StatementImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onImported?: (result: StatementImportResult) => void;
  // A path dropped on the page before the dialog opened: read as a drop once open.
  droppedPath?: string | null;
}

export function StatementImportDialog({ open, onOpenChange, onImported, droppedPath }: StatementImportDialogProps) {
  const file = useStatementFile(open, droppedPath);
  const { read, fileName, error, refused, bytes, dragging, readingDrop, choosing } = file;
  // Checked again after a reconnection and once an import whose answer did not come is settled:
  // lines stored meanwhile (this import's among them) are no longer offered as new.
  const [reads, setReads] = useState(0);
  useReadAgain("statement-import", open && read ? () => setReads((n) => n + 1) : null);
  const check = useDuplicateCheck(read, reads);
  const [importing, setImporting] = useState(false);
  // Each new file starts on the lines to add; another choice of its sections keeps the tab.
  const [chosenTab, setChosenTab] = useState<{ of: Uint8Array | null; tab: PreviewTab }>({ of: null, tab: "new" });
  const tab = read && chosenTab.of === bytes ? chosenTab.tab : "new";
  const inputRef = useRef<HTMLInputElement>(null);

  const onPick = (e: ChangeEvent<HTMLInputElement>) => {
    const picked = e.target.files?.[0];
    e.target.value = "";
    if (picked) void file.acceptPicked(picked);
  };

  const browse = () => {
    if (!importing) inputRef.current?.click();
  };
  const onZoneKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      browse();
    }
  };

  const runImport = async () => {
    if (!read || importing || choosing !== null || read.lines.length === 0) return;
    const s = read.summary;
    setImporting(true);
    try {
      const fileData = await byteListText(bytes ?? new Uint8Array(0));
      const result = await importBankStatement(read.lines.json, s.sourceFile, fileData, {
        periodFrom: s.periodFrom,
        periodTo: s.periodTo,
        accountNumber: s.accountNumber,
      });
      toast.success(importedMessage(result.added.length, result.skipped ?? 0));
      onImported?.(result);
      onOpenChange(false);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setImporting(false);
    }
  };

  // This statement's import, settled after its answer did not come: stored, so the dialog closes
  // (the page reads the lines again).
  useWriteSettled(["import_bank_statement"], ({ params, settlement }) => {
    if (settlement.kind === "done" && open && read && (params as { sourceFile?: unknown }).sourceFile === read.summary.sourceFile) onOpenChange(false);
  });

  const statement = read?.summary ?? null;
  const reading = fileName !== null && !statement && !error;
  // The lines the import sends: the new ones once the duplicate check answers, else every line taken.
  const importLabel = check.preview ? `Import ${check.preview.newCount} lines` : read && read.lines.length > 0 ? `Import ${read.lines.length} lines` : "Import";

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {/* A column whose line list gives way, so the footer stays in the window whatever is listed above it. */}
      <DialogContent className="flex flex-col sm:max-w-4xl" data-testid="statement-import-dialog">
        <DialogHeader>
          <DialogTitle>Import bank statement</DialogTitle>
          <DialogDescription>
            Drop the CBD Excel export anywhere on this dialog, or browse for it. Review what&apos;s new vs already imported before confirming.
          </DialogDescription>
        </DialogHeader>

        <input ref={inputRef} type="file" accept=".xlsx,.xls" className="hidden" onChange={onPick} data-testid="statement-file-input" />
        <div
          role="button"
          tabIndex={importing ? -1 : 0}
          aria-disabled={importing}
          onClick={browse}
          onKeyDown={onZoneKey}
          className={cn(
            "flex flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed p-6 text-center transition-colors cursor-pointer",
            dragging ? "border-primary bg-primary/5" : "border-muted-foreground/30 hover:border-primary/60",
            importing && "pointer-events-none opacity-50",
          )}
        >
          <FileUp className="text-muted-foreground size-8" aria-hidden />
          <p className="text-sm font-medium">{dragging ? "Drop the file to import it" : "Drag & drop your statement here"}</p>
          <p className="text-muted-foreground text-xs">.xlsx / .xls — or click to browse</p>
        </div>

        {(reading || readingDrop !== null) && !error && !statement && (
          <p className="text-muted-foreground flex items-center gap-2 text-sm">
            <Loader2 className="size-4 animate-spin" aria-hidden />
            Reading {readingDrop ?? fileName}…
          </p>
        )}
        {error && (
          <p className="text-destructive text-sm" role="alert" data-testid="statement-import-error">
            {error}
          </p>
        )}
        {error && refused && <SkippedRows statement={refused} />}

        {read && (
          <StatementPreview
            read={read}
            check={check}
            tab={tab}
            onTabChange={(next) => setChosenTab({ of: bytes, tab: next })}
            choosing={choosing}
            onChoose={file.chooseSections}
            importing={importing}
          />
        )}

        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button
            onClick={runImport}
            disabled={!statement || importing || check.checking || choosing !== null || read?.lines.length === 0}
            title={check.previewError ? `Duplicate check failed (${check.previewError}); import will still skip duplicates server-side.` : undefined}
          >
            {importing && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {importLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
