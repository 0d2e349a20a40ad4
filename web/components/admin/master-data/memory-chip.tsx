"use client";

import { Check, Loader2, Pencil, X } from "lucide-react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import type { FieldMemory } from "@/lib/server-api";

import type { MasterData } from "./use-master-data";

// One learned value; its buttons stay faint until the chip is hovered.
export function MemoryChip({ memory, place, data }: { memory: FieldMemory; place: string; data: MasterData }) {
  const busy = data.saving[String(memory.id)] === true;
  const editing = data.isEditing(memory, place);

  if (editing) {
    return (
      <span className="inline-flex flex-col gap-1">
        <span data-slot="memory-chip" data-state="editing" data-writing-form="masterData" className="bg-muted inline-flex items-center gap-1 rounded-md border px-1 py-0.5">
          <input
            autoFocus
            aria-label="Edit value"
            {...data.field("value")}
            className="bg-background h-6 w-48 rounded border px-1 text-xs outline-none"
            value={data.editText}
            onChange={(e) => data.setEditText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                void data.saveEdit();
              } else if (e.key === "Escape") {
                data.cancelEdit();
              }
            }}
            onBlur={data.cancelEdit}
          />
          <button
            type="button"
            aria-label="Save"
            disabled={busy}
            // Acting on press keeps the box from losing the focus, which would close the editor.
            onMouseDown={(e) => {
              e.preventDefault();
              void data.saveEdit();
            }}
            className="hover:bg-accent rounded p-0.5 disabled:opacity-50"
          >
            {busy ? <Loader2 className="size-3 animate-spin" /> : <Check className="size-3" />}
          </button>
        </span>
        <ChangedByAnother clashes={data.clashes} />
      </span>
    );
  }

  return (
    <span data-slot="memory-chip" className="group bg-muted inline-flex max-w-full items-center gap-1 rounded-md border px-2 py-0.5 text-xs">
      <span className="truncate" title={memory.value}>
        {memory.value}
      </span>
      <span className="text-muted-foreground">{memory.useCount}x</span>
      <button
        type="button"
        aria-label="Edit"
        onClick={() => data.startEdit(memory, place)}
        className="hover:bg-accent rounded p-0.5 opacity-40 group-hover:opacity-100"
      >
        <Pencil className="size-3" />
      </button>
      <button
        type="button"
        aria-label="Delete"
        disabled={busy}
        onClick={() => void data.remove(memory)}
        className="hover:bg-accent rounded p-0.5 opacity-40 group-hover:opacity-100 disabled:opacity-50"
      >
        {busy ? <Loader2 className="size-3 animate-spin" /> : <X className="size-3" />}
      </button>
    </span>
  );
}
