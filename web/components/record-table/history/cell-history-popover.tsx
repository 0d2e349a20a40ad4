"use client";
// A table cell's history: after the cell has shown for a moment its record's log comes from the
// page's history cache; the changes of this one field open in a popover while the pointer is
// over the cell, with undo and redo of the record's last change while that change is this
// field's (another field's is not taken back from here, and the popover says so).
//
// It opens only when the user moves the pointer onto the cell: a cell that comes to lie under a
// resting pointer (a row closing moves the rows up) stays shut, so the user's next click and keys
// go to the row they aim at, not into a history they did not ask for.
//
// The cell keeps one element around its content whatever it shows (no history yet, history,
// disabled while a row is edited) and when its row moves on to another record, so that none of
// these changes builds the content again; the log it holds belongs to one record. In a table,
// the history is also off while the table edits a row: only a cell that shows an icon draws
// again for that, and a load asked for meanwhile waits until the edit ends.
import { History, Loader2, Redo2, Undo2 } from "lucide-react";
import {
  startTransition,
  useCallback,
  useContext,
  useMemo,
  useEffect,
  useRef,
  useState,
  type MouseEvent,
  type ReactNode,
  type RefObject,
  type SyntheticEvent,
} from "react";

import { Button } from "@/components/ui/button";
import { Popover, PopoverAnchor, PopoverContent } from "@/components/ui/popover";
import { HISTORY_EXCLUDED_FIELDS } from "@/lib/format";
import { targetIn, type UndoKind } from "@/lib/activity/undo-check";
import { entriesOfField, diffOf, entryTime, fieldKeyLabel, historyFieldOf, visibleHistoryFields } from "@/lib/records/history-entries";
import type { AuditLogEntry, Id } from "@/lib/server-api";

import { useHistoriesOff, useTableHistories } from "../histories-off";
import { useRecordState } from "../use-record-state";
import { FieldChangeView } from "./field-change";
import { HistoryColumnsContext, notTheirsText, useMayRedoLast, useMayUndoLast, whoseText } from "./history-user";
import { pageHistoryCache } from "./page-history-cache";
import { pointerMoved } from "./pointer-moves";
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

interface CellLog {
  entries: AuditLogEntry[];
  reloading: boolean;
}

// Loads held while the table edited a row, run together a moment after the edit ends: one timer
// for all the cells, not one each set while the table draws the row closing.
const heldLoads = new Set<() => void>();
let heldTimer: ReturnType<typeof setTimeout> | null = null;
function loadSoon(load: () => void) {
  heldLoads.add(load);
  heldTimer ??= setTimeout(() => {
    heldTimer = null;
    const loads = [...heldLoads];
    heldLoads.clear();
    for (const l of loads) l();
  }, HISTORY_DELAY_MS);
}

const NO_LOG: CellLog = { entries: [], reloading: false };
const noLog = () => NO_LOG;
const keepInside = (e: SyntheticEvent) => e.stopPropagation();

export function CellHistoryPopover({ entityType, entityId, field, children, isDisabled }: CellHistoryPopoverProps) {
  const active = !isDisabled && !HISTORY_EXCLUDED_FIELDS.has(field);
  const recordKey = `${entityType}\u0000${String(entityId)}`;
  const [log, update] = useRecordState(recordKey, noLog);
  // A popover left open belongs to the record it was opened on.
  const [openFor, setOpenFor] = useState<string | null>(null);
  const open = openFor === recordKey;
  const setOpen = useCallback((next: boolean) => setOpenFor(next ? recordKey : null), [recordKey]);
  const table = useTableHistories();
  const hasLog = log.entries.length > 0;
  const hiddenByEdit = useHistoriesOff(table, hasLog);
  const anchor = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    // A disabled cell forgets what it showed: it loads again once enabled.
    if (!active) {
      update(noLog);
      return;
    }
    let live = true;
    // A load asked for while the table edits a row, run once the edit ends.
    let held = false;
    const load = () => {
      if (table?.get()) {
        held = true;
        return;
      }
      void pageHistoryCache.load(entityType, entityId).then(
        (all) => {
          if (!live) return;
          const mine = entriesOfField(all, historyFieldOf(field));
          // Low priority: a log arriving while the table draws a change must not restart it.
          startTransition(() => update((s) => (s.entries.length === 0 && mine.length === 0 && !s.reloading ? s : { entries: mine, reloading: false })));
        },
        // The cache has reported it once for all the record's cells; the cell keeps what it showed.
        () => {
          if (live) update((s) => (s.reloading ? { ...s, reloading: false } : s));
        },
      );
    };
    const timer = setTimeout(load, HISTORY_DELAY_MS);
    const unsubscribe = pageHistoryCache.subscribe(entityType, entityId, load);
    const unwatch = table?.subscribe(() => {
      if (!held || table.get()) return;
      held = false;
      loadSoon(load);
    });
    return () => {
      live = false;
      clearTimeout(timer);
      heldLoads.delete(load);
      unsubscribe();
      unwatch?.();
    };
  }, [active, entityType, entityId, field, update, table]);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const afterChange = useCallback(() => {
    update((s) => ({ ...s, reloading: true }));
    pageHistoryCache.invalidate(entityType, entityId);
  }, [entityType, entityId, update]);

  const enter = () => {
    clearTimeout(closeTimer.current);
    setOpen(true);
  };
  // Only the user's own move onto the cell, or within it once it rests there, opens it.
  const moveOnto = (e: MouseEvent) => {
    if (pointerMoved(e.nativeEvent)) enter();
  };
  // A short grace lets the pointer cross from the cell to the popover.
  const leave = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(false), 100);
  };

  const shown = active && hasLog && !hiddenByEdit;
  return (
    <>
      <div
        ref={anchor}
        className={shown ? "relative cursor-help pr-3.5" : undefined}
        onMouseEnter={shown ? moveOnto : undefined}
        onMouseMove={shown && !open ? moveOnto : undefined}
        onMouseLeave={shown ? leave : undefined}
        data-history-cell={shown ? field : undefined}
      >
        {children}
        {shown && <History className="text-muted-foreground absolute top-0 right-0 size-3" aria-label="Has history" data-testid="history-icon" />}
      </div>
      {shown && open && (
        <HistoryPopover
          anchor={anchor}
          onOpenChange={setOpen}
          enter={enter}
          leave={leave}
          entityType={entityType}
          entityId={entityId}
          field={field}
          log={log}
          afterChange={afterChange}
        />
      )}
    </>
  );
}

interface HistoryPopoverProps {
  anchor: RefObject<HTMLDivElement | null>;
  onOpenChange(open: boolean): void;
  enter(): void;
  leave(): void;
  entityType: string;
  entityId: Id;
  field: string;
  log: CellLog;
  afterChange(): void;
}

// Drawn only while open: a cell that is merely shown reads none of its entries.
function HistoryPopover({ anchor, onOpenChange, enter, leave, entityType, entityId, field, log, afterChange }: HistoryPopoverProps) {
  const key = historyFieldOf(field);
  // The record's whole log (the cell holds its field's entries only): whose change Undo reverts.
  const [all, setAll] = useState<AuditLogEntry[] | null>(null);
  const allRef = useRef(all);
  allRef.current = all;
  const columns = useContext(HistoryColumnsContext);
  const visible = useMemo(() => visibleHistoryFields(columns), [columns]);
  // Only a change of this field alone: the cell shows no other field's part of it.
  const shownTarget = useCallback((which: UndoKind) => {
    const target = targetIn(which, allRef.current ?? []);
    return target && changesOnly(target, key) ? target : null;
  }, [key]);
  const { busy, undo, redo } = useUndoRedo("cell history", entityType, entityId, shownTarget, afterChange, afterChange, key, visible);
  useEffect(() => {
    let live = true;
    pageHistoryCache.load(entityType, entityId).then(
      (entries) => live && setAll(entries),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [entityType, entityId, log]);
  const mayUndo = useMayUndoLast(all);
  const mayRedo = useMayRedoLast(all);
  const undoOff = all && offReason(all, "undo", key, mayUndo, visible);
  const redoOff = all && offReason(all, "redo", key, mayRedo, visible);
  return (
    <Popover open onOpenChange={onOpenChange}>
      <PopoverAnchor virtualRef={anchor as RefObject<HTMLDivElement>} />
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
            {mayUndo && (
              <Button type="button" variant="ghost" size="icon-sm" title={undoOff ?? "Undo last change"} aria-label="Undo last change" disabled={busy || Boolean(undoOff)} onClick={undo}>
                {busy ? <Loader2 className="animate-spin" /> : <Undo2 />}
              </Button>
            )}
            {mayRedo && (
              <Button type="button" variant="ghost" size="icon-sm" title={redoOff ?? "Redo last change"} aria-label="Redo last change" disabled={busy || Boolean(redoOff)} onClick={redo}>
                {busy ? <Loader2 className="animate-spin" /> : <Redo2 />}
              </Button>
            )}
          </span>
        </div>
        {(undoOff || redoOff) && (
          <p className="text-muted-foreground mb-1 text-[11px] break-words whitespace-normal" data-testid="undo-off">
            {undoOff || redoOff}
          </p>
        )}
        <div className="max-h-[250px] space-y-1 overflow-y-auto">
          {log.reloading ? (
            <p className="text-muted-foreground p-2 text-xs">Loading history...</p>
          ) : (
            log.entries.map((entry, i) => (
              <div key={String(entry.id ?? i)} className="border-b pb-1 last:border-b-0" data-testid="cell-history-entry">
                <div className="text-muted-foreground text-[10px]">{entryTime(entry.createdAt, "MMM d, HH:mm")}</div>
                <FieldChangeView field={key} change={diffOf(entry)![key]} />
              </div>
            ))
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}

const changesField = (entry: AuditLogEntry, field: string) => Boolean(diffOf(entry)?.[field]);
const changesOnly = (entry: AuditLogEntry, field: string) => {
  const fields = Object.keys(diffOf(entry) ?? {});
  return fields.length === 1 && fields[0] === field;
};

/**
 * Why Undo (Redo) is off in a field's history: the record's change it would act on is another
 * field's, or another user's that this user may not act on: they are told whose it is, as the
 * record's history offers them nothing either.
 */
function offReason(all: readonly AuditLogEntry[], which: UndoKind, field: string, mayAct: boolean, visible: ReadonlySet<string> | null): string | null {
  const target = targetIn(which, all);
  if (!target) return null;
  const onField = changesField(target, field);
  const alone = changesOnly(target, field);
  if (mayAct && alone) return null;
  // Only columns the user may see are named.
  const others = Object.keys(diffOf(target) ?? {}).filter((f) => f !== field && (!visible || visible.has(f)));
  const names = others.map((f) => fieldKeyLabel(f).replace(/:$/, ""));
  const what = names.length > 0 ? names.join(", ") : "another field";
  const off = `${which === "undo" ? "Undo" : "Redo"} is off: the record's latest change`;
  // A creation is no field's change: its undo takes the record away.
  if (mayAct && target.action === "CREATE") return `${off} is its creation. Use the record's history.`;
  if (mayAct && onField) return `${off} is to this field and ${names.length > 0 ? names.join(", ") : "other fields"} together. Use the record's history.`;
  if (mayAct) return `${off} is to ${what}, not this field. Use the record's history.`;
  if (onField) return notTheirsText(which, target);
  return `${off} is ${whoseText(target)}, to ${what}, not this field.`;
}
