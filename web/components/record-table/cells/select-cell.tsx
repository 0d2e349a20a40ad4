"use client";

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";

import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { PAYMENT_TYPES } from "@/lib/records/kinds";

import type { TableRecord } from "../types";
import { CELL_TRIGGER_CLASS, CELL_TRIGGER_SIZE, ClosedSelectTrigger } from "./closed-select-trigger";

export const STATUS_OPTIONS = ["PENDING", "COMPLETED", "CANCELLED"] as const;

function optionsOf(columnId: string): readonly string[] | undefined {
  if (columnId === "paymentType") return PAYMENT_TYPES;
  if (columnId === "status") return STATUS_OPTIONS;
  return undefined;
}

/** Whether the column's values change in place (given a saver); else they show as badges. */
export const isSelectEditable = (columnId: string) => optionsOf(columnId) !== undefined;

/**
 * A select value that does not change in place: the kit's secondary badge as one class
 * (globals.css), as a page of rows draws two in every row and the kit's list of utilities costs
 * more to style than the rest of the cell.
 */
export function selectBadge(value: unknown) {
  const text = value === null || value === undefined ? "" : String(value);
  return (
    <span data-slot="badge" className="row-badge">
      {text.toUpperCase()}
    </span>
  );
}

type Saver = (id: string, changes: Record<string, unknown>) => Promise<unknown>;

// Payment type and status change in place when the page saves cell changes; other select
// columns, and those without a saver, show a badge. The shown value is always the record's.
export function SelectCell<T extends TableRecord>({
  record,
  columnId,
  value,
  onUpdate,
}: {
  record: T;
  columnId: string;
  value: unknown;
  onUpdate?: Saver;
}) {
  const options = optionsOf(columnId);
  if (!options || !onUpdate) return selectBadge(value);
  const text = value === null || value === undefined ? "" : String(value);
  return <EditableSelect id={String(record.id)} columnId={columnId} text={text} options={options} onUpdate={onUpdate} />;
}

// Keys the closed trigger acts on: those that open the list, and typed letters (it selects the
// option they lead to).
const OPEN_KEYS = [" ", "Enter", "ArrowUp", "ArrowDown"];
const actsOn = (e: KeyboardEvent) => OPEN_KEYS.includes(e.key) || (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey);

interface Reached {
  focus: boolean;
  key: KeyboardEventInit | null;
}

// The Select is drawn once the user reaches the cell: the pointer entering it, so the press that
// follows lands on the real trigger; a press on the lookalike (also one the browser still aims at
// it just after it was replaced), which opens the list; or focus or a key on the lookalike, which
// moves focus to the real trigger and gives it the key once the Select knows its options (its
// closed typeahead looks them up), so nothing typed is lost. It then stays.
function EditableSelect({ id, columnId, text, options, onUpdate }: { id: string; columnId: string; text: string; options: readonly string[]; onUpdate: Saver }) {
  const [live, setLive] = useState(false);
  const [open, setOpen] = useState(false);
  const press = useCallback(() => {
    setLive(true);
    setOpen(true);
  }, []);
  const box = useRef<HTMLSpanElement>(null);
  const reached = useRef<Reached | null>(null);
  const trigger = () => box.current?.querySelector<HTMLElement>('[data-slot="select-trigger"]') ?? null;
  const reach = (how: Partial<Reached>) => {
    reached.current = { focus: false, key: null, ...reached.current, ...how };
    setLive(true);
  };
  useLayoutEffect(() => {
    if (live && reached.current?.focus) trigger()?.focus();
  }, [live]);
  const replay = () => {
    const how = reached.current;
    reached.current = null;
    const target = trigger();
    if (!how || !target) return;
    if (how.key) target.dispatchEvent(new window.KeyboardEvent("keydown", { ...how.key, bubbles: true, cancelable: true }));
  };
  // Radix shows only the text of an option it has.
  const shown = options.includes(text) ? text : "";
  return (
    <span ref={box} onClick={(e) => e.stopPropagation()} onPointerEnter={live ? undefined : () => setLive(true)}>
      {live ? (
        <Select open={open} onOpenChange={setOpen} value={text} onValueChange={(next) => void onUpdate(id, { [columnId]: next }).catch(() => {})}>
          <SelectTrigger size={CELL_TRIGGER_SIZE} className={CELL_TRIGGER_CLASS} aria-label={columnId}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {/* Named up front, so the closed typeahead finds them from their first commit. */}
            {options.map((o) => (
              <SelectItem key={o} value={o} textValue={o}>
                {o}
              </SelectItem>
            ))}
            <OnOptionsKnown run={replay} />
          </SelectContent>
        </Select>
      ) : (
        <ClosedSelectTrigger
          text={shown}
          label={columnId}
          onFocus={() => reach({ focus: true })}
          onKeyDown={(e) => {
            if (!actsOn(e)) return;
            e.preventDefault();
            const { key, code, shiftKey, ctrlKey, altKey, metaKey } = e;
            reach({ focus: true, key: { key, code, shiftKey, ctrlKey, altKey, metaKey } });
          }}
          onPress={press}
        />
      )}
    </span>
  );
}

// Placed after the options, its effect runs once they have joined the Select's list.
function OnOptionsKnown({ run }: { run: () => void }) {
  useEffect(run, [run]);
  return null;
}
