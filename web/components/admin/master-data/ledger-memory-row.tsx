"use client";

import { formatBalance } from "@/lib/admin/master-data";
import type { FieldMemory, TallyLedgerEntry } from "@/lib/server-api";

import { MemoryChip } from "./memory-chip";
import type { MasterData } from "./use-master-data";

export function LedgerMemoryRow({ ledger, values, word, place, data }: { ledger: TallyLedgerEntry; values: FieldMemory[]; word: string; place: string; data: MasterData }) {
  return (
    <li data-slot="ledger-memory-row" className="flex flex-col gap-1.5 border-b px-4 py-2.5">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="truncate font-semibold" title={ledger.name}>
            {ledger.name}
          </p>
          <p className="text-muted-foreground text-xs">{ledger.parentGroup ?? ""}</p>
        </div>
        <span className="shrink-0 text-sm tabular-nums">{formatBalance(ledger.closingBalance)}</span>
      </div>
      {!data.loaded ? null : values.length === 0 ? (
        <p className="text-muted-foreground text-xs">No {word} yet</p>
      ) : (
        <div className="flex flex-wrap gap-1.5">
          {values.map((m) => (
            <MemoryChip key={String(m.id)} memory={m} place={place} data={data} />
          ))}
        </div>
      )}
    </li>
  );
}
