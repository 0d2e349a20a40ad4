"use client";
// The combobox of a Tally ledger: offers the filter's ledgers for the typed text and still takes
// free text; a name that is no known ledger keeps a warning look.
import { ChevronDownIcon, Loader2Icon } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";

import { Popover, PopoverAnchor, PopoverContent } from "@/components/ui/popover";
import type { LedgerFilter, TallyLedgerEntry } from "@/lib/server-api";
import { isUnknownLedger, ledgerOnEnter, searchLedgers, useTallyLedgers } from "@/lib/tally";
import { cn } from "@/lib/utils";

import { useWindowInactive } from "./window-inactive";

const BLUR_DELAY_MS = 200;

export interface LedgerPickerProps {
  filter: LedgerFilter;
  value: string | null | undefined;
  onChange: (text: string) => void;
  onBlur?: () => void;
  onEnter?: () => void;
  onEscape?: () => void;
  placeholder?: string;
  autoFocus?: boolean;
  className?: string;
  error?: boolean;
}

const ledgerKey = (l: TallyLedgerEntry) => `${l.id}\u0000${l.name}`;

const balanceText = (n: number) => n.toLocaleString("en-AE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function LedgerPicker({
  filter,
  value,
  onChange,
  onBlur,
  onEnter,
  onEscape,
  placeholder = "Select ledger...",
  autoFocus,
  className,
  error,
}: LedgerPickerProps) {
  const { ledgers, loading } = useTallyLedgers(filter);
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  // The highlighted ledger, by its key: a reload of the ledgers moves it with its ledger, and
  // drops it when the ledger is gone, rather than leaving the place on another one.
  const [highlighted, setHighlighted] = useState<string | null>(null);
  const justChose = useRef(false);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const isWindowInactive = useWindowInactive();
  const listId = useId();

  const entries = useMemo(() => searchLedgers(ledgers, search), [ledgers, search]);
  const highlight = highlighted === null ? -1 : entries.findIndex((l) => ledgerKey(l) === highlighted);
  const setHighlight = (index: number) => setHighlighted(index >= 0 && index < entries.length ? ledgerKey(entries[index]) : null);
  const text = value ?? "";
  const unknown = isUnknownLedger(text, ledgers);

  useEffect(() => () => {
    if (blurTimer.current) clearTimeout(blurTimer.current);
  }, []);

  // The highlighted entry stays in sight as the arrows move it.
  useEffect(() => {
    if (highlight < 0) return;
    listRef.current?.querySelector(`[data-index="${highlight}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [highlight]);

  const close = () => {
    setOpen(false);
    setHighlight(-1);
  };

  const choose = (ledger: TallyLedgerEntry) => {
    justChose.current = true;
    onChange(ledger.name);
    setSearch("");
    close();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    switch (e.key) {
      case "Enter": {
        e.preventDefault();
        const chosen = open ? ledgerOnEnter(entries, highlight, search) : null;
        if (chosen) choose(chosen);
        else {
          close();
          setSearch("");
        }
        onEnter?.();
        return;
      }
      case "Escape":
        e.preventDefault();
        close();
        onEscape?.();
        return;
      case "ArrowDown":
      case "ArrowUp": {
        e.preventDefault();
        setOpen(true);
        if (entries.length === 0) return setHighlight(-1);
        const step = e.key === "ArrowDown" ? 1 : -1;
        setHighlight(highlight < 0 ? (step > 0 ? 0 : entries.length - 1) : (highlight + step + entries.length) % entries.length);
        return;
      }
      case "Tab":
        // Focus moves on either way.
        if (open && highlight >= 0 && entries[highlight]) choose(entries[highlight]);
        else close();
        return;
    }
  };

  const emptyText = loading ? "Loading ledgers…" : ledgers.length === 0 ? "No ledgers synced yet — run Sync ledgers in settings" : "No matching ledger";

  return (
    <Popover open={open}>
      <PopoverAnchor asChild>
        <div className={cn("relative w-full", className)}>
          <input
            role="combobox"
            aria-expanded={open}
            aria-controls={listId}
            aria-autocomplete="list"
            aria-invalid={error || undefined}
            data-unknown-ledger={unknown ? "" : undefined}
            autoFocus={autoFocus}
            placeholder={placeholder}
            value={open && search !== "" ? search : text}
            className={cn(
              "border-input h-8 w-full min-w-0 rounded-md border bg-transparent py-1 pr-7 pl-2 text-sm shadow-xs outline-none",
              "focus-visible:border-ring focus-visible:ring-ring/50 focus-visible:ring-[3px] placeholder:text-muted-foreground",
              unknown && "border-amber-500 text-amber-700 focus-visible:border-amber-500 focus-visible:ring-amber-500/30 dark:text-amber-400",
              error && "border-destructive",
            )}
            onChange={(e) => {
              onChange(e.target.value);
              setSearch(e.target.value);
              setHighlight(-1);
              setOpen(true);
            }}
            onFocus={() => {
              if (blurTimer.current) clearTimeout(blurTimer.current);
              if (justChose.current) {
                justChose.current = false;
                return;
              }
              setSearch("");
              setHighlight(-1);
              setOpen(true);
            }}
            onBlur={() => {
              if (blurTimer.current) clearTimeout(blurTimer.current);
              blurTimer.current = setTimeout(() => {
                blurTimer.current = null;
                if (isWindowInactive()) return;
                close();
                setSearch("");
                onBlur?.();
              }, BLUR_DELAY_MS);
            }}
            onKeyDown={onKeyDown}
          />
          <span className="text-muted-foreground pointer-events-none absolute top-1/2 right-2 -translate-y-1/2">
            {loading ? <Loader2Icon aria-label="Loading ledgers" className="size-3.5 animate-spin" /> : <ChevronDownIcon className="size-3.5" />}
          </span>
        </div>
      </PopoverAnchor>
      <PopoverContent
        align="start"
        className="w-[28rem] max-w-[90vw] p-1"
        onOpenAutoFocus={(e) => e.preventDefault()}
        onCloseAutoFocus={(e) => e.preventDefault()}
        // The press chooses without taking the focus from the box.
        onMouseDown={(e) => e.preventDefault()}
      >
        <div ref={listRef} id={listId} role="listbox" className="max-h-[240px] overflow-y-auto">
          {entries.length === 0 ? (
            <div className="text-muted-foreground px-2 py-1.5 text-sm">{emptyText}</div>
          ) : (
            entries.map((ledger, i) => (
              <div
                key={ledgerKey(ledger)}
                role="option"
                data-index={i}
                aria-selected={i === highlight}
                className={cn("flex cursor-default items-center gap-2 rounded-sm px-2 py-1 text-sm", i === highlight ? "bg-accent text-accent-foreground" : "hover:bg-accent/60")}
                onClick={() => choose(ledger)}
              >
                <span className="min-w-0 flex-1 truncate">{ledger.name}</span>
                {ledger.parentGroup ? <span className="text-muted-foreground max-w-[45%] truncate text-xs">{ledger.parentGroup}</span> : null}
                {typeof ledger.closingBalance === "number" ? (
                  <span className="text-muted-foreground text-xs tabular-nums">{balanceText(ledger.closingBalance)}</span>
                ) : null}
              </div>
            ))
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
