"use client";

import { History } from "lucide-react";
import { Fragment } from "react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";

import { RowIcon } from "./row-icon";
import type { ActionItem } from "./types";
import { useRecordState } from "./use-record-state";

/** The title of a record's full history. */
export function historyTitle(record: Record<string, unknown>): string {
  for (const key of ["party", "favoredTo", "partyName"]) {
    const v = record[key];
    if (typeof v === "string" && v.trim() !== "") return `History for ${v}`;
  }
  return "History for Transaction";
}

// Drawn once: an element that stays the same is passed over when its row draws again.
const ELLIPSIS = <RowIcon name="ellipsis" className="size-4" />;

// The row's actions menu: "View History" and then the page's own items. The menu is built the
// first time it is opened, so a page of rows does not mount a menu per row.
export function ActionsCell({ recordId, onHistory, items }: { recordId: string; onHistory: () => void; items: () => ActionItem[] }) {
  // A row keeps its cell when it moves on to another record: the menu closes and is dropped.
  const [{ used, open }, update] = useRecordState(recordId, () => ({ used: false, open: false }));
  const start = () => update(() => ({ used: true, open: true }));
  const setOpen = (open: boolean) => update((s) => (s.open === open ? s : { ...s, open }));
  if (!used) {
    return (
      <span onClick={(e) => e.stopPropagation()} className="flex justify-center">
        <button
          type="button"
          aria-label="Actions"
          data-slot="row-actions"
          className="hover:bg-accent rounded p-1"
          onPointerDown={(e) => {
            if (e.button !== 0) return;
            e.preventDefault();
            start();
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " " || e.key === "ArrowDown") {
              e.preventDefault();
              start();
            }
          }}
        >
          {ELLIPSIS}
        </button>
      </span>
    );
  }
  return (
    <span onClick={(e) => e.stopPropagation()} className="flex justify-center">
      <DropdownMenu open={open} onOpenChange={setOpen}>
        <DropdownMenuTrigger aria-label="Actions" className="hover:bg-accent rounded p-1" data-slot="row-actions">
          {ELLIPSIS}
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" aria-label="Actions">
          <DropdownMenuLabel>Actions</DropdownMenuLabel>
          <DropdownMenuItem onSelect={onHistory}>
            <History className="size-3.5" />
            View History
          </DropdownMenuItem>
          {items().map((item) =>
            item.render ? (
              <Fragment key={item.label}>{item.render()}</Fragment>
            ) : (
              <DropdownMenuItem key={item.label} disabled={item.disabled} onSelect={item.onSelect}>
                {item.icon}
                {item.label}
              </DropdownMenuItem>
            ),
          )}
        </DropdownMenuContent>
      </DropdownMenu>
    </span>
  );
}
