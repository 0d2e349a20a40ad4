"use client";

// Import of one bank statement file: picked or dropped, parsed in a worker, checked against the
// lines the server holds, then sent whole; the server skips what it already has.
import { FileUp, Loader2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from "react";
import { toast } from "sonner";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { droppedFileName, onDragDropEvent } from "@/lib/drag-drop";
import { AppLogger } from "@/lib/logger";
import {
  formatError,
  importBankStatement,
  previewBankStatementImport,
  readFileBytes,
  type StatementImportPreview,
  type StatementImportResult,
} from "@/lib/server-api";
import { importedMessage, statementDay, unsupportedFileMessage } from "@/lib/statements/display";
import { isStatementFileName, type ParsedStatement } from "@/lib/statements/statement";
import { MAX_STATEMENT_BYTES, parseStatementFile, tooLargeMessage, type ParseJob } from "@/lib/statements/parse-client";
import { cn } from "@/lib/utils";

type Tab = "new" | "all" | "dup";

// A statement of a year holds many thousand lines; drawing them all at once would hold the
// page for seconds, so the list shows the first ones and says how many more there are.
const SHOWN_LINES = 500;

export interface StatementImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onImported?: (result: StatementImportResult) => void;
  // A path dropped on the page before the dialog opened: read as a drop once open.
  droppedPath?: string | null;
}

export function StatementImportDialog({ open, onOpenChange, onImported, droppedPath }: StatementImportDialogProps) {
  const [statement, setStatement] = useState<ParsedStatement | null>(null);
  const [fileName, setFileName] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [preview, setPreview] = useState<StatementImportPreview | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [importing, setImporting] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [tab, setTab] = useState<Tab>("new");
  const [readingDrop, setReadingDrop] = useState(false);

  const inputRef = useRef<HTMLInputElement>(null);
  const openRef = useRef(open);
  const statementRef = useRef<ParsedStatement | null>(null);
  const jobRef = useRef<ParseJob | null>(null);
  const readingDropRef = useRef(false);
  // Bumped by every new file and by closing: a parse that finishes after either is dropped.
  const generation = useRef(0);
  openRef.current = open;

  const reset = useCallback(() => {
    generation.current++;
    jobRef.current?.cancel();
    jobRef.current = null;
    statementRef.current = null;
    readingDropRef.current = false;
    setStatement(null);
    setFileName(null);
    setError(null);
    setBytes(null);
    setPreview(null);
    setPreviewError(null);
    setChecking(false);
    setDragging(false);
    setTab("new");
    setReadingDrop(false);
  }, []);

  useEffect(() => {
    if (!open) reset();
  }, [open, reset]);

  const startParse = useCallback((data: Uint8Array, name: string) => {
    const gen = ++generation.current;
    jobRef.current?.cancel();
    statementRef.current = null;
    setError(null);
    setStatement(null);
    setPreview(null);
    setPreviewError(null);
    setChecking(false);
    setTab("new");
    setFileName(name);
    setBytes(data);
    const job = parseStatementFile(data, name);
    jobRef.current = job;
    job.promise.then(
      (parsed) => {
        if (gen !== generation.current) return;
        jobRef.current = null;
        statementRef.current = parsed;
        setStatement(parsed);
        setChecking(true);
        previewBankStatementImport(parsed.rows).then(
          (answer) => {
            if (statementRef.current !== parsed || !openRef.current) return;
            setPreview(answer);
            setChecking(false);
          },
          (err) => {
            if (statementRef.current !== parsed || !openRef.current) return;
            AppLogger.error("[Reco] Import preview failed:", err);
            setPreviewError(formatError(err));
            setChecking(false);
          },
        );
      },
      (err) => {
        if (gen !== generation.current) return;
        jobRef.current = null;
        AppLogger.error("[Reco] Statement parse failed:", err);
        setError(formatError(err));
      },
    );
  }, []);

  const acceptPicked = useCallback(
    async (file: File) => {
      if (!isStatementFileName(file.name)) {
        setError(unsupportedFileMessage(file.name));
        return;
      }
      if (file.size > MAX_STATEMENT_BYTES) {
        setError(tooLargeMessage(file.name, file.size));
        return;
      }
      const gen = generation.current;
      setFileName(file.name);
      setError(null);
      try {
        const data = new Uint8Array(await file.arrayBuffer());
        if (gen === generation.current && openRef.current) startParse(data, file.name);
      } catch (err) {
        if (gen === generation.current) setError(formatError(err));
      }
    },
    [startParse],
  );

  const acceptDropped = useCallback(
    async (paths: string[]) => {
      if (paths.length === 0 || readingDropRef.current) return;
      const path = paths[0];
      const name = droppedFileName(path, "statement.xlsx");
      if (!isStatementFileName(name)) {
        toast.error(unsupportedFileMessage(name));
        return;
      }
      readingDropRef.current = true;
      setReadingDrop(true);
      try {
        const data = await readFileBytes(path);
        if (openRef.current) startParse(data, name);
      } catch (err) {
        AppLogger.error("[Reco] Dropped file read failed:", err);
        toast.error(formatError(err));
      } finally {
        readingDropRef.current = false;
        setReadingDrop(false);
      }
    },
    [startParse],
  );

  // The window's drops while the dialog is open.
  useEffect(() => {
    if (!open) return;
    let off: (() => void) | null = null;
    let closed = false;
    onDragDropEvent((e) => {
      if (e.type === "over") setDragging(true);
      else if (e.type === "leave") setDragging(false);
      else if (e.type === "drop") {
        setDragging(false);
        void acceptDropped(e.paths);
      }
    }).then(
      (unlisten) => {
        if (closed) unlisten();
        else off = unlisten;
      },
      (err) => AppLogger.error("[Reco] Drag-drop listener failed:", err),
    );
    return () => {
      closed = true;
      off?.();
    };
  }, [open, acceptDropped]);

  // A file dropped on the page opened the dialog.
  useEffect(() => {
    if (open && droppedPath) void acceptDropped([droppedPath]);
  }, [open, droppedPath, acceptDropped]);

  const onPick = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (file) void acceptPicked(file);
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
    const s = statementRef.current;
    if (!s || importing) return;
    setImporting(true);
    try {
      const result = await importBankStatement(s.rows, s.sourceFile, Array.from(bytes ?? []), {
        periodFrom: s.periodFrom,
        periodTo: s.periodTo,
        accountNumber: s.accountNumber,
      });
      toast.success(importedMessage(result.added.length, result.skipped ?? 0));
      onImported?.(result);
      onOpenChange(false);
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      setImporting(false);
    }
  };

  const dups = new Set(preview?.duplicates ?? []);
  const shown = statement
    ? statement.rows
        .map((row, index) => ({ row, index, dup: dups.has(index) }))
        .filter((r) => tab === "all" || (tab === "dup" ? r.dup : !r.dup))
    : [];
  const reading = fileName !== null && !statement && !error;
  const importLabel = preview ? `Import ${preview.newCount} lines` : "Import";

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-4xl" data-testid="statement-import-dialog">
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

        {(reading || readingDrop) && !error && !statement && (
          <p className="text-muted-foreground flex items-center gap-2 text-sm">
            <Loader2 className="size-4 animate-spin" aria-hidden />
            Reading {fileName ?? "the dropped file"}…
          </p>
        )}
        {error && (
          <p className="text-destructive text-sm" role="alert" data-testid="statement-import-error">
            {error}
          </p>
        )}

        {statement && (
          <div className="flex min-h-0 flex-col gap-3">
            <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm">
              <span className="font-medium">
                {statement.rows.length} statement lines found in {statement.sourceFile}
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
                <Tabs value={tab} onValueChange={(v) => setTab(v as Tab)}>
                  <TabsList>
                    <TabsTrigger value="all">All ({statement.rows.length})</TabsTrigger>
                    <TabsTrigger value="new">To add ({preview.newCount})</TabsTrigger>
                    <TabsTrigger value="dup">Skipped ({preview.duplicateCount})</TabsTrigger>
                  </TabsList>
                </Tabs>
                <div className="max-h-[40vh] overflow-auto rounded-md border">
                  {shown.length === 0 ? (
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
                        {shown.slice(0, SHOWN_LINES).map(({ row, index, dup }) => (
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
                  {shown.length > SHOWN_LINES && (
                    <p className="text-muted-foreground p-2 text-center text-xs">
                      Showing the first {SHOWN_LINES} of {shown.length} lines
                    </p>
                  )}
                </div>
              </>
            )}
          </div>
        )}

        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button
            onClick={runImport}
            disabled={!statement || importing || checking}
            title={previewError ? `Duplicate check failed (${previewError}); import will still skip duplicates server-side.` : undefined}
          >
            {importing && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {importLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
