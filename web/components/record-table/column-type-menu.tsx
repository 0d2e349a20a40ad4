"use client";

import type { Column } from "@tanstack/react-table";

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { DATE_FORMATS } from "@/lib/format";
import type { ColumnType, ColumnTypeSetting } from "@/lib/records/search";

import { LazyTrigger } from "./lazy-trigger";
import { glyphClass, type RowIconName } from "./row-icon";

const ICONS: Record<string, RowIconName> = { number: "hash", select: "list", date: "calendar", checkbox: "square-check", docs: "paperclip" };

export const NUMBER_FORMAT_ITEMS = [
  ["Just Numbers (1234)", "raw"],
  ["With .00 (1234.00)", "decimal"],
  ["With Separators (1,234)", "separator"],
  ["Both (1,234.00)", "decimal-separator"],
] as const;

// The header's type icon and its "Property Settings" menu: sort, and the display type.
export function ColumnTypeMenu<T>({
  column,
  type,
  onType,
}: {
  column: Column<T, unknown>;
  type: ColumnType;
  onType: (setting: ColumnTypeSetting) => void;
}) {
  const triggerClass = `text-muted-foreground hover:text-foreground shrink-0 rounded p-0.5 ${glyphClass(ICONS[type] ?? "type", 3.5)}`;
  const label = `Column settings ${column.id}`;
  return (
    <LazyTrigger
      label={label}
      slot="column-type-button"
      className={triggerClass}
      render={(open, setOpen) => (
        <TypeMenu column={column} open={open} setOpen={setOpen} onType={onType} label={label} className={triggerClass} />
      )}
    />
  );
}

function TypeMenu<T>({
  column,
  open,
  setOpen,
  onType,
  label,
  className,
}: {
  column: Column<T, unknown>;
  open: boolean;
  setOpen: (open: boolean) => void;
  onType: (setting: ColumnTypeSetting) => void;
  label: string;
  className: string;
}) {
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger className={className} aria-label={label} data-slot="column-type-button" onClick={(e) => e.stopPropagation()} />
      <DropdownMenuContent align="start" className="w-56">
        <DropdownMenuLabel>Property Settings</DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => column.toggleSorting(false)}>Sort Ascending</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => column.toggleSorting(true)}>Sort Descending</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => column.clearSorting()}>Clear Sort</DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => onType({ type: "text" })}>Text</DropdownMenuItem>
        <DropdownMenuSub>
          <DropdownMenuSubTrigger>Number</DropdownMenuSubTrigger>
          <DropdownMenuSubContent>
            {NUMBER_FORMAT_ITEMS.map(([label, format]) => (
              <DropdownMenuItem key={format} onSelect={() => onType({ type: "number", format })}>
                {label}
              </DropdownMenuItem>
            ))}
          </DropdownMenuSubContent>
        </DropdownMenuSub>
        <DropdownMenuItem onSelect={() => onType({ type: "select" })}>Select</DropdownMenuItem>
        <DropdownMenuSub>
          <DropdownMenuSubTrigger>Date</DropdownMenuSubTrigger>
          <DropdownMenuSubContent>
            {Object.values(DATE_FORMATS).map((pattern) => (
              <DropdownMenuItem key={pattern} onSelect={() => onType({ type: "date", format: pattern })}>
                {pattern}
              </DropdownMenuItem>
            ))}
          </DropdownMenuSubContent>
        </DropdownMenuSub>
        <DropdownMenuItem onSelect={() => onType({ type: "checkbox" })}>Checkbox</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
