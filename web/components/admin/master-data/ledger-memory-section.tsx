"use client";

import { Loader2 } from "lucide-react";
import { useMemo } from "react";

import { LoadError } from "@/components/admin/settings/load-error";
import { matchLedgers, PANEL_ROW_LIMIT, panelCount, type LedgerPanel } from "@/lib/admin/master-data";
import type { FieldMemory } from "@/lib/server-api";
import { useTallyLedgers } from "@/lib/tally";

import { LedgerMemoryRow } from "./ledger-memory-row";
import type { MasterData } from "./use-master-data";

const NONE: FieldMemory[] = [];

export function LedgerMemorySection({ panel, search, groups, data }: { panel: LedgerPanel; search: string; groups: Map<string, FieldMemory[]>; data: MasterData }) {
  const { ledgers, loading, error, retry } = useTallyLedgers(panel.filter);
  const matches = useMemo(() => matchLedgers(ledgers, search), [ledgers, search]);
  const busy = loading || data.loading;

  return (
    <section data-slot="ledger-memory-section" data-filter={panel.filter} className="flex min-h-0 flex-1 flex-col rounded-lg border">
      <h2 className="flex items-center gap-2 border-b px-4 py-3 font-semibold">
        {panel.title}
        <span data-slot="panel-count" className="text-muted-foreground text-sm font-normal">
          {busy || error !== null ? "" : panelCount(matches.length)}
        </span>
      </h2>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {busy ? (
          <p data-slot="read-pending" className="text-muted-foreground flex items-center gap-2 p-4 text-sm">
            <Loader2 className="size-4 animate-spin" /> Loading ledgers…
          </p>
        ) : error !== null ? (
          // A list that could not be read says so; it is not a panel without ledgers.
          <div className="p-4">
            <LoadError what="the ledgers" message={error} onRetry={retry} />
          </div>
        ) : matches.length === 0 ? (
          <p className="text-muted-foreground p-4 text-sm">{ledgers.length === 0 ? "No ledgers synced yet — run Sync ledgers" : "No ledgers match your search"}</p>
        ) : (
          <ul>
            {matches.slice(0, PANEL_ROW_LIMIT).map((l) => (
              <LedgerMemoryRow key={String(l.id)} ledger={l} values={groups.get(l.name) ?? NONE} word={panel.word} place={`${panel.filter}:${String(l.id)}`} data={data} />
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
