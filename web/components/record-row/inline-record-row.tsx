"use client";
// The inline add/edit row of a record page, for the kind it is given: one cell per visible
// column, the row's keys (Enter saves and closes, Escape asks, Tab stops on an empty required
// field), and the unsaved-changes question.
import { memo, useEffect, useRef, type ComponentType, type FocusEvent, type KeyboardEvent, type ReactNode } from "react";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { effectiveSetting } from "@/components/record-table/columns";
import { useFocusNavigation } from "@/components/record-table/inputs";
import { handKeys } from "@/lib/records/held-keys";
import { useYear } from "@/lib/year";

import { DateBox, FlagBox, NumberBox, RowActions, SelectBox, TextBox } from "./row-cells";
import { RowDocuments } from "./row-documents";
import type { RecordRowKind } from "./types";
import { MatchingRecordDialog, UnsavedChangesDialog } from "./unsaved-changes-dialog";
import { useRecordRow } from "./use-record-row";

const NEVER_FIRST = new Set(["expand", "actions", "select", "slNo", "sl.no"]);
const FOCUSABLE = "input:not([disabled]), button[role='checkbox'], button[role='combobox']";

export interface InlineRecordRowProps extends InlineRowProps<TableRecord> {
  kind: RecordRowKind;
  /** The working year; the page's own by default. */
  year?: number;
}

export function InlineRecordRow({ kind, year: givenYear, ...props }: InlineRecordRowProps) {
  const { year: pageYear } = useYear();
  const year = givenYear ?? pageYear;
  const rowRef = useRef<HTMLTableRowElement>(null);
  const row = useRecordRow(kind, props, year, rowRef);
  const { focusNext, focusPrev } = useFocusNavigation(rowRef);
  const required = new Set(kind.requiredNow(row.values, props.requiredFields));

  // First focus: the clicked column, else the first column a user types into.
  useEffect(() => {
    const el = rowRef.current;
    if (!el) return;
    const ids = props.columns.map((c) => c.id);
    const target =
      (props.initialFocusField && ids.includes(props.initialFocusField) ? props.initialFocusField : undefined) ??
      ids.find((id) => !NEVER_FIRST.has(id) && !kind.skipFirstFocus.includes(id));
    const cell = target ? el.querySelector(`td[data-column-id="${CSS.escape(target)}"]`) : null;
    const box = cell?.querySelector<HTMLElement>(FOCUSABLE) ?? el.querySelector<HTMLElement>(FOCUSABLE);
    box?.focus();
    // Keys typed since the press that opened the row are the box's. Handed once React is done
    // drawing: a box's input told within its drawing is put back to what the box showed before.
    queueMicrotask(() => void handKeys(box ?? null, focusNext));
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const onKeyDown = (e: KeyboardEvent<HTMLTableRowElement>) => {
    const target = e.target as HTMLElement;
    // Pickers and open lists handle their own keys (and call the row back).
    if (target.closest("[data-own-keys], [role='listbox'], [role='dialog']")) return;
    if (e.key === "Enter") {
      const isBox = target.getAttribute("role") === "checkbox" || target instanceof HTMLInputElement;
      if (!isBox || (e.defaultPrevented && target.getAttribute("role") !== "checkbox")) return;
      e.preventDefault();
      void row.save(true);
    } else if (e.key === "Escape") {
      // Not judged by defaultPrevented: an open error tooltip marks every Escape as handled.
      e.preventDefault();
      row.requestCancel();
    } else if (e.key === "Tab") {
      const field = target.dataset.field;
      if (!e.shiftKey && field && required.has(field) && isEmpty(row.values[field])) {
        e.preventDefault();
        row.validateField(field);
      } else if (e.shiftKey) {
        e.preventDefault();
        focusPrev();
      }
    }
  };

  // The boxes tell their own leaving; focus going out of the row from its buttons is told here.
  const onBlur = (e: FocusEvent<HTMLTableRowElement>) => {
    if ((e.target as HTMLElement).closest('td[data-column-id="docs"], td[data-column-id="actions"]')) row.leaveRow(e.relatedTarget);
  };

  const api = {
    values: row.values,
    record: row.record,
    isNew: row.isNew,
    errorOf: row.errorOf,
    setField: row.setField,
    leave: row.leave,
    save: (close: boolean) => void row.save(close),
    cancel: row.requestCancel,
  };

  return (
    <tr ref={rowRef} data-slot="inline-row" data-row-id={row.record ? String(row.record.id) : "new"} className="bg-accent/40 [&>td]:border-t first:[&>td]:border-t-0 first:[&>td]:pt-1" onKeyDown={onKeyDown} onBlur={onBlur}>
      {props.columns.map((column) => {
        const id = column.id;
        const setting = effectiveSetting(props.columnTypes, id, column.columnDef.meta);
        const hintEmpty = !row.isNew && (!kind.hintExceptions?.includes(id) || required.has(id));
        const box = { kind, row, field: id, hintEmpty };
        // What the row's own boxes show: they are drawn again only when it changes.
        const shown = [row.values[id], row.errorOf(id), hintEmpty, setting.type, setting.format];
        let content: ReactNode;
        if (id === "expand" || id === "select") content = null;
        else if (id === "actions") content = <Same deps={NOTHING}>{<RowActions row={row} />}</Same>;
        else if (id === "docs")
          content = (
            <Same deps={[row.values.documents, row.saving, row.record, row.recordId]}>
              <RowDocuments row={row} kind={kind.kind} entityName={kind.entityName} />
            </Same>
          );
        else {
          content = kind.renderCell?.(id, setting, api);
          if (content !== undefined) {
            shown.push(row.isNew, row.record);
            for (const other of kind.cellReads?.[id] ?? []) shown.push(row.values[other]);
            content = <Same deps={shown}>{content}</Same>;
          } else {
            const select = kind.selects.find((s) => s.field === id);
            if (id === "slNo") {
              shown.push(props.rowIndex);
              content = <span className="block px-1 text-right text-xs tabular-nums">{props.rowIndex + 1}</span>;
            } else if (select) content = <SelectBox row={row} field={id} options={select.options} />;
            else if (kind.flags.includes(id) || setting.type === "checkbox") {
              shown.push(kind.flagRefusal?.(row.values, id, true) ?? null);
              content = <FlagBox kind={kind} row={row} field={id} />;
            } else if (kind.dateFields.includes(id) || setting.type === "date") content = <DateBox {...box} format={setting.format} onComplete={focusNext} />;
            else if (setting.type === "number" && typeof row.values[id] === "number") content = <NumberBox {...box} />;
            else content = <TextBox {...box} align={setting.type === "number" ? "right" : undefined} />;
            content = <Same deps={shown}>{content}</Same>;
          }
        }
        return (
          <td key={id} data-column-id={id} style={{ width: column.getSize() }} className="px-1 pt-[3.5px] pb-[4.5px] align-middle">
            {content}
          </td>
        );
      })}
      <Same deps={[row.unsavedOpen]}>
        <UnsavedChangesDialog
          open={row.unsavedOpen}
          onSave={() => row.answerQuestion("save")}
          onDiscard={() => row.answerQuestion("discard")}
          onStay={() => row.answerQuestion("stay")}
        />
      </Same>
      <Same deps={[row.match.shown]}>
        <MatchingRecordDialog text={row.match.shown} onKeep={row.match.keep} onCreate={row.match.create} onStay={row.match.stay} />
      </Same>
    </tr>
  );
}

const NOTHING: readonly unknown[] = [];

// A cell of the row drawn again only when what it shows (`deps`) changed: the row draws again on
// every keystroke, and most of its cells show nothing of that (a kind's own cell shows its field
// and the others it names in `cellReads`). The boxes' handlers may then be a drawing old, which
// holds: the row's callbacks read its state through refs.
const Same = memo(
  function Same({ children }: { deps: readonly unknown[]; children: ReactNode }) {
    return children;
  },
  (a, b) => a.deps.length === b.deps.length && a.deps.every((d, i) => Object.is(d, b.deps[i])),
);

const isEmpty = (v: unknown) => v === null || v === undefined || (typeof v === "string" && v.trim() === "") || v === 0;

/** A page's inline row for the table: the shared row with the page's kind. */
export function inlineRowOf<T extends TableRecord>(kind: RecordRowKind): ComponentType<InlineRowProps<T>> {
  function KindInlineRow(props: InlineRowProps<T>) {
    return <InlineRecordRow kind={kind} {...(props as unknown as InlineRowProps<TableRecord>)} />;
  }
  return KindInlineRow;
}
