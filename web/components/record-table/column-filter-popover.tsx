"use client";

import type { Column } from "@tanstack/react-table";
import { X } from "lucide-react";
import { createContext, useContext, useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import {
  filterOptions,
  narrowFilterOptions,
  selectAllFilterValues,
  storedFilterValue,
  toggleFilterValue,
  type ColumnFilterValue,
} from "@/lib/records/search";
import { cn } from "@/lib/utils";

import { LazyTrigger } from "./lazy-trigger";
import { glyphClass } from "./row-icon";

const FUNNEL_CLASS = glyphClass("funnel", 3);

/**
 * The rows the filter lists count, given by the grid above its headers: a list that is open
 * follows them, while the headers themselves stay as they are when the search changes.
 */
export const FilterFacets = createContext<unknown>(null);

// The filter button of a header and its list of the column's values among the rows that pass the
// search and the other columns' filters. The list is only built while the popover is open.
export function ColumnFilterPopover<T>({ column }: { column: Column<T, unknown> }) {
  const filtered = ((column.getFilterValue() as ColumnFilterValue | undefined)?.values ?? []).length > 0;
  const className = cn(
    "flex shrink-0 items-center gap-0.5 rounded p-0.5",
    FUNNEL_CLASS,
    filtered ? "text-primary" : "text-muted-foreground opacity-0 group-hover/header:opacity-60 focus-visible:opacity-100",
  );
  return (
    <LazyTrigger label={`Filter ${column.id}`} slot="column-filter-button" className={className} render={(open, setOpen) => <FilterPopover column={column} open={open} setOpen={setOpen} className={className} />} />
  );
}

function FilterPopover<T>({ column, open, setOpen, className }: { column: Column<T, unknown>; open: boolean; setOpen: (open: boolean) => void; className: string }) {
  const filter = column.getFilterValue() as ColumnFilterValue | undefined;
  const values = filter?.values ?? [];
  const search = filter?.search ?? "";
  const [typed, setTyped] = useState(search);

  const set = (nextValues: readonly string[], nextSearch: string) => column.setFilterValue(storedFilterValue(nextValues, nextSearch));

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger
        aria-label={`Filter ${column.id}`}
        data-slot="column-filter-button"
        onClick={(e) => e.stopPropagation()}
        className={className}
      >
        {values.length > 0 && <span className="text-[10px] font-semibold">{values.length}</span>}
      </PopoverTrigger>
      <PopoverContent align="start" className="w-60 p-2" onClick={(e) => e.stopPropagation()}>
        {open && (
          <FilterList
            column={column}
            values={values}
            typed={typed}
            onTyped={(text) => {
              setTyped(text);
              set(values, text);
            }}
            onValues={(next) => set(next, typed)}
            onClear={() => {
              setTyped("");
              column.setFilterValue(undefined);
            }}
          />
        )}
      </PopoverContent>
    </Popover>
  );
}

function FilterList<T>({
  column,
  values,
  typed,
  onTyped,
  onValues,
  onClear,
}: {
  column: Column<T, unknown>;
  values: string[];
  typed: string;
  onTyped: (text: string) => void;
  onValues: (values: string[]) => void;
  onClear: () => void;
}) {
  useContext(FilterFacets);
  const rows = column.getFacetedRowModel().rows;
  const options = useMemo(() => filterOptions(rows.map((r) => r.getValue(column.id))), [rows, column.id]);
  const listed = narrowFilterOptions(options, typed);
  return (
    <div className="flex flex-col gap-2" data-slot="column-filter">
      <div className="relative">
        <Input value={typed} placeholder="Search…" onChange={(e) => onTyped(e.target.value)} className="h-8 pr-7 text-xs" />
        {typed !== "" && (
          <button type="button" aria-label="Clear" className="absolute top-2 right-2" onClick={() => onTyped("")}>
            <X className="size-3.5" />
          </button>
        )}
      </div>
      <div className="max-h-60 overflow-y-auto">
        {listed.length === 0 ? (
          <p className="text-muted-foreground p-2 text-center text-xs">No results found</p>
        ) : (
          listed.map((o) => (
            <label key={o.value} className="hover:bg-accent flex cursor-pointer items-center gap-2 rounded px-1.5 py-1 text-xs">
              <Checkbox checked={values.includes(o.value)} onCheckedChange={() => onValues(toggleFilterValue(values, o.value))} />
              <span className="flex-1 truncate">{o.value}</span>
              <span className="text-muted-foreground tabular-nums">{o.count}</span>
            </label>
          ))
        )}
      </div>
      {values.length > 0 && (
        <div className="flex justify-between border-t pt-2">
          <Button size="sm" variant="ghost" className="h-7 text-xs" onClick={() => onValues(selectAllFilterValues(listed))}>
            Select all
          </Button>
          <Button size="sm" variant="ghost" className="h-7 text-xs" onClick={onClear}>
            Clear filter
          </Button>
        </div>
      )}
    </div>
  );
}
