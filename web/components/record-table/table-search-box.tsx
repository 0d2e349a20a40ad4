"use client";

import { Search, X } from "lucide-react";
import { memo, useEffect, useRef } from "react";

import { Input } from "@/components/ui/input";
import { EVENTS } from "@/lib/constants";
import { escapeClearsSearch, matchCountText, showsSearchExtras } from "@/lib/records/search";

// The table-wide search: Escape clears a box with text (and goes no further), the shortcut
// "search.focus" puts the caret here. A page turn or a sort leaves it as it is.
export const TableSearchBox = memo(function TableSearchBox({
  value,
  onChange,
  matchCount,
  totalCount,
  placeholder = "Search…",
}: {
  value: string;
  onChange: (text: string) => void;
  matchCount: number;
  totalCount: number;
  placeholder?: string;
}) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const onShortcut = (e: Event) => {
      if ((e as CustomEvent<{ action?: string }>).detail?.action !== "search.focus") return;
      input.current?.focus();
      input.current?.select();
    };
    window.addEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
    return () => window.removeEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
  }, []);
  const extras = showsSearchExtras(value);
  return (
    <div className="flex items-center gap-2" data-slot="table-search">
      <div className="relative w-[220px]">
        <Search className="text-muted-foreground pointer-events-none absolute top-1/2 left-2 size-3.5 -translate-y-1/2" />
        <Input
          ref={input}
          aria-label="Search table"
          value={value}
          placeholder={placeholder}
          className="h-8 pr-7 pl-7 text-sm"
          onChange={(e) => onChange(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape" && escapeClearsSearch(value)) {
              e.preventDefault();
              e.stopPropagation();
              e.nativeEvent.stopImmediatePropagation();
              onChange("");
            }
          }}
        />
        {extras && (
          <button
            type="button"
            aria-label="Clear search"
            className="text-muted-foreground hover:text-foreground absolute top-1/2 right-2 -translate-y-1/2"
            onClick={() => {
              onChange("");
              input.current?.focus();
            }}
          >
            <X className="size-3.5" />
          </button>
        )}
      </div>
      {extras && (
        <span className="text-muted-foreground text-xs tabular-nums" data-slot="search-count">
          {matchCountText(matchCount, totalCount)}
        </span>
      )}
    </div>
  );
});
