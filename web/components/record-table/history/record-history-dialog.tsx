"use client";
// A record's whole log as a timeline, with undo and redo of its last change. Loaded anew at
// each opening and on every change announced for the record; limited to the columns the user
// may see when the table limits them.
import { History, Loader2, Redo2, Undo2, User } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { targetIn, type UndoKind } from "@/lib/activity/undo-check";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { historyKeyOfChange } from "@/lib/records/history-cache";
import { entityNameOf } from "@/lib/records/kinds";
import { diffOf, entryTime, fieldKeyLabel, isEntryVisible, shownDiffFields, visibleHistoryFields } from "@/lib/records/history-entries";
import { formatError, getAuditLogs, type AuditLogEntry, type Id } from "@/lib/server-api";

import { ActionBadge } from "./action-badge";
import { FieldChangeView } from "./field-change";
import { useMayRedoLast, useMayUndoLast, useNotTheirsReason } from "./history-user";
import { useUndoRedo } from "./use-undo-redo";

export interface RecordHistoryDialogProps {
  entityType: string;
  entityId: Id;
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
  title?: string;
  /** The columns the user may see; absent when the table is not limited. */
  visibleFields?: readonly string[] | null;
}

export function RecordHistoryDialog({
  entityType,
  entityId,
  isOpen,
  onOpenChange,
  title = "Transaction History",
  visibleFields,
}: RecordHistoryDialogProps) {
  const [entries, setEntries] = useState<AuditLogEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const loadTag = useRef(0);
  const visible = useMemo(() => visibleHistoryFields(visibleFields), [visibleFields]);

  const load = useCallback(() => {
    const tag = ++loadTag.current;
    setLoading(true);
    getAuditLogs(entityType, entityId).then(
      (log) => {
        if (tag !== loadTag.current) return;
        setEntries(log);
        setLoading(false);
      },
      (err) => {
        if (tag !== loadTag.current) return;
        AppLogger.error("Failed to fetch history", err);
        toast.error(formatError(err));
        setLoading(false);
      },
    );
  }, [entityType, entityId]);

  useEffect(() => {
    if (!isOpen) {
      loadTag.current++;
      return;
    }
    load();
    const wanted = historyKeyOfChange({ type: entityNameOf(entityType), id: entityId }, entityType);
    const onChange = (e: Event) => {
      if (wanted !== undefined && historyKeyOfChange((e as CustomEvent).detail, entityType) === wanted) load();
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => {
      loadTag.current++;
      window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    };
  }, [isOpen, load, entityType, entityId]);

  // Changes made while the connection was down, as a push of the record would bring them.
  useReadAgain("record-history", isOpen ? load : null);

  const shown = useMemo(() => entries.filter((e) => isEntryVisible(e, visible)), [entries, visible]);
  // Undo and Redo act on the record's latest change in the whole log, and only when the timeline
  // lists it: one in columns this user cannot see is never taken back from here.
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const visibleRef = useRef(visible);
  visibleRef.current = visible;
  const shownTarget = useCallback((which: UndoKind) => {
    const target = targetIn(which, entriesRef.current);
    return target && wholeShown(target, visibleRef.current) ? target : null;
  }, []);
  const { busy, undo, redo } = useUndoRedo("record history", entityType, entityId, shownTarget, load, load, undefined, visible);
  const mayUndo = useMayUndoLast(entries);
  const mayRedo = useMayRedoLast(entries);
  const undoOff = useNotTheirsReason(entries, "undo") ?? offReason(entries, "undo", visible);
  const redoOff = useNotTheirsReason(entries, "redo") ?? offReason(entries, "redo", visible);

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      {/* 80 % of the window whatever the view density's zoom. */}
      <DialogContent className="flex max-h-[calc(80vh/var(--app-zoom,1))] flex-col sm:max-w-2xl" data-testid="record-history">
        <DialogHeader>
          <div className="flex items-center justify-between gap-2 pr-8">
            <DialogTitle className="flex items-center gap-2">
              <History className="size-5" />
              {title}
            </DialogTitle>
            <span className="flex gap-2">
              {mayUndo && (
                <Button type="button" variant="outline" size="sm" title={undoOff ?? "Undo last change"} disabled={busy || loading || undoOff !== null} onClick={undo}>
                  {busy ? <Loader2 className="animate-spin" /> : <Undo2 />} Undo
                </Button>
              )}
              {mayRedo && (
                <Button type="button" variant="outline" size="sm" title={redoOff ?? "Redo last change"} disabled={busy || loading || redoOff !== null} onClick={redo}>
                  {busy ? <Loader2 className="animate-spin" /> : <Redo2 />} Redo
                </Button>
              )}
            </span>
          </div>
          <DialogDescription className="sr-only">Changes made to this record</DialogDescription>
          {!loading && (undoOff || redoOff) && (
            <p className="text-muted-foreground text-xs" data-testid="undo-off">
              {undoOff || redoOff}
            </p>
          )}
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto pr-1">
          {loading ? (
            <p className="text-muted-foreground p-4 text-sm">Loading history...</p>
          ) : shown.length === 0 ? (
            <p className="text-muted-foreground p-4 text-sm">No history found for this record.</p>
          ) : (
            <ol className="space-y-3 border-l pl-4">
              {shown.map((entry, i) => {
                const diff = diffOf(entry);
                const fields = shownDiffFields(diff, visible);
                return (
                  <li key={String(entry.id ?? i)} className="space-y-1" data-testid="history-entry">
                    <div className="flex flex-wrap items-center gap-2 text-xs">
                      <ActionBadge action={entry.action} />
                      <span className="text-muted-foreground">{entryTime(entry.createdAt, "MMM d, yyyy HH:mm:ss")}</span>
                      {entry.changedBy && (
                        <span className="text-muted-foreground flex items-center gap-1">
                          <User className="size-3" />
                          {String(entry.changedBy)}
                        </span>
                      )}
                    </div>
                    {fields.length > 0 && (
                      <div className="bg-muted/40 space-y-1 rounded p-2">
                        {fields.map((field) => (
                          <div key={field} className="flex flex-wrap items-center gap-2 text-xs">
                            <span className="font-medium">{fieldKeyLabel(field)}</span>
                            <FieldChangeView field={field} change={diff![field]} />
                          </div>
                        ))}
                      </div>
                    )}
                    {entry.action === "CREATE" && <p className="text-muted-foreground text-xs italic">Initial record created.</p>}
                  </li>
                );
              })}
            </ol>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

// A change acted on from here is one the timeline shows whole: none of its fields in a column the user cannot see.
const wholeShown = (entry: AuditLogEntry, visible: ReadonlySet<string> | null) => !visible || Object.keys(diffOf(entry) ?? {}).every((f) => visible.has(f));

/** Why Undo (Redo) is off here: the change it would act on lies in columns this user cannot see. */
function offReason(entries: readonly AuditLogEntry[], which: UndoKind, visible: ReadonlySet<string> | null): string | null {
  const target = targetIn(which, entries);
  if (!target || wholeShown(target, visible)) return null;
  return `${which === "undo" ? "Undo" : "Redo"} is off: the record's latest change is in a column you cannot see.`;
}
