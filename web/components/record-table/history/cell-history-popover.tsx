"use client";
// A table cell's history: after the cell has shown for a moment its record's log comes from the
// page's history cache; the changes of this one field open in a popover while the pointer is
// over the cell, with undo and redo of the record's last change.
import { History, Loader2, Redo2, Undo2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode, type SyntheticEvent } from "react";

import { Button } from "@/components/ui/button";
import { Popover, PopoverAnchor, PopoverContent } from "@/components/ui/popover";
import { HISTORY_EXCLUDED_FIELDS } from "@/lib/format";
import { entriesOfField, diffOf, entryTime } from "@/lib/records/history-entries";
import type { AuditLogEntry, Id } from "@/lib/server-api";

import { FieldChangeView } from "./field-change";
import { pageHistoryCache } from "./page-history-cache";
import { useUndoRedo } from "./use-undo-redo";

export const HISTORY_DELAY_MS = 300;

export interface CellHistoryPopoverProps {
  /** The record kind, e.g. "BANK_PAYMENT". */
  entityType: string;
  entityId: Id;
  /** The column id. */
  field: string;
  children: ReactNode;
  /** Nothing is fetched; only the content is drawn (for columns the user may not see, new rows…). */
  isDisabled?: boolean;
}

const keepInside = (e: SyntheticEvent) => e.stopPropagation();

export function CellHistoryPopover(props: CellHistoryPopoverProps) {
  if (props.isDisabled || HISTORY_EXCLUDED_FIELDS.has(props.field)) return <>{props.children}</>;
  return <ActiveCellHistory {...props} />;
}

function ActiveCellHistory({ entityType, entityId, field, children }: CellHistoryPopoverProps) {
  const [entries, setEntries] = useState<AuditLogEntry[]>([]);
  const [reloading, setReloading] = useState(false);
  const [open, setOpen] = useState(false);
  const live = useRef(true);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const load = useCallback(() => {
    pageHistoryCache.load(entityType, entityId).then(
      (log) => {
        if (!live.current) return;
        const mine = entriesOfField(log, field);
        setEntries((old) => (old.length === 0 && mine.length === 0 ? old : mine));
        setReloading(false);
      },
      // The cache has reported it once for all the record's cells; the cell keeps what it showed.
      () => {
        if (live.current) setReloading(false);
      },
    );
  }, [entityType, entityId, field]);

  useEffect(() => {
    live.current = true;
    const timer = setTimeout(load, HISTORY_DELAY_MS);
    const unsubscribe = pageHistoryCache.subscribe(entityType, entityId, load);
    return () => {
      live.current = false;
      clearTimeout(timer);
      clearTimeout(closeTimer.current);
      unsubscribe();
    };
  }, [entityType, entityId, load]);

  const afterChange = useCallback(() => {
    setReloading(true);
    pageHistoryCache.invalidate(entityType, entityId);
  }, [entityType, entityId]);
  const { busy, undo, redo } = useUndoRedo(entityType, entityId, afterChange);

  const enter = () => {
    clearTimeout(closeTimer.current);
    setOpen(true);
  };
  // A short grace lets the pointer cross from the cell to the popover.
  const leave = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(false), 100);
  };

  if (entries.length === 0) return <>{children}</>;

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverAnchor asChild>
        <div className="relative cursor-help pr-3.5" onMouseEnter={enter} onMouseLeave={leave} data-history-cell={field}>
          {children}
          <History className="text-muted-foreground absolute top-0 right-0 size-3" aria-label="Has history" data-testid="history-icon" />
        </div>
      </PopoverAnchor>
      <PopoverContent
        portal={false}
        align="start"
        className="w-80 p-2"
        onOpenAutoFocus={(e) => e.preventDefault()}
        onCloseAutoFocus={(e) => e.preventDefault()}
        onMouseEnter={enter}
        onMouseLeave={leave}
        onPointerDown={keepInside}
        onMouseDown={keepInside}
        onClick={keepInside}
        onDoubleClick={keepInside}
        onKeyDown={keepInside}
        data-testid="cell-history"
      >
        <div className="mb-1 flex items-center justify-between gap-2">
          <span className="text-xs font-semibold">History: {field}</span>
          <span className="flex gap-1">
            <Button type="button" variant="ghost" size="icon-sm" title="Undo last change" aria-label="Undo last change" disabled={busy} onClick={undo}>
              {busy ? <Loader2 className="animate-spin" /> : <Undo2 />}
            </Button>
            <Button type="button" variant="ghost" size="icon-sm" title="Redo last change" aria-label="Redo last change" disabled={busy} onClick={redo}>
              {busy ? <Loader2 className="animate-spin" /> : <Redo2 />}
            </Button>
          </span>
        </div>
        <div className="max-h-[250px] space-y-1 overflow-y-auto">
          {reloading ? (
            <p className="text-muted-foreground p-2 text-xs">Loading history...</p>
          ) : (
            entries.map((entry, i) => (
              <div key={String(entry.id ?? i)} className="border-b pb-1 last:border-b-0" data-testid="cell-history-entry">
                <div className="text-muted-foreground text-[10px]">{entryTime(entry.createdAt, "MMM d, HH:mm")}</div>
                <FieldChangeView field={field} change={diffOf(entry)![field]} />
              </div>
            ))
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
