"use client";

import { History } from "lucide-react";
import { Fragment, type SyntheticEvent } from "react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";

import { glyphClass } from "./row-icon";
import type { ActionItem } from "./types";

/** The title of a record's full history. */
export function historyTitle(record: Record<string, unknown>): string {
  for (const key of ["party", "favoredTo", "partyName"]) {
    const v = record[key];
    if (typeof v === "string" && v.trim() !== "") return `History for ${v}`;
  }
  return "History for Transaction";
}

// The button draws its own icon (globals.css) and centres itself in the cell: the cell's one
// element until the menu is first opened.
const BUTTON_CLASS = `${glyphClass("ellipsis", 4)} hover:bg-accent mx-auto block rounded p-1`;
const stop = (e: SyntheticEvent) => e.stopPropagation();

/**
 * The table's one actions menu: which record's menu is drawn (the last one opened, closed or
 * not), so that a page of rows keeps no menu state per row.
 */
export type ActionsMenu = { recordId: string; open: boolean } | null;

/**
 * The row's actions menu: "View History" and then the page's own items. The menu is built the
 * first time it is opened; `menu` is whether it is open (undefined while it is not built), and
 * `onMenu` asks the table to open or close it.
 */
export function ActionsCell({
  recordId,
  menu,
  onMenu,
  onHistory,
  items,
}: {
  recordId: string;
  menu: boolean | undefined;
  onMenu: (recordId: string, open: boolean) => void;
  onHistory: () => void;
  items: () => ActionItem[];
}) {
  if (menu === undefined) {
    return (
      <button
        type="button"
        aria-label="Actions"
        data-slot="row-actions"
        className={BUTTON_CLASS}
        onClick={stop}
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.preventDefault();
          onMenu(recordId, true);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " " || e.key === "ArrowDown") {
            e.preventDefault();
            onMenu(recordId, true);
          }
        }}
      />
    );
  }
  return (
    <DropdownMenu open={menu} onOpenChange={(open) => onMenu(recordId, open)}>
      <DropdownMenuTrigger aria-label="Actions" className={BUTTON_CLASS} data-slot="row-actions" onClick={stop} />
      <DropdownMenuContent align="end" aria-label="Actions" onClick={stop}>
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
  );
}
