"use client";

import { Loader2, RefreshCw, Search } from "lucide-react";
import { useMemo, useState } from "react";

import { LoadError } from "@/components/admin/settings/load-error";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { LEDGER_PANELS, linkedValuesByLedger, syncStatusText } from "@/lib/admin/master-data";

import { LedgerMemorySection } from "./ledger-memory-section";
import { useMasterData } from "./use-master-data";

const PAGE_HEIGHT = { height: "calc(100vh / var(--app-zoom, 1) - 4rem)" };

export function MasterDataView() {
  const data = useMasterData();
  const [search, setSearch] = useState("");
  const groups = useMemo(() => linkedValuesByLedger(data.memories), [data.memories]);

  return (
    <div data-slot="master-data-page" className="flex flex-col gap-4 p-6" style={PAGE_HEIGHT}>
      <div>
        <h1 className="text-2xl font-semibold">Master Data</h1>
        <p className="text-muted-foreground text-sm">
          Ledger masters synced from Tally, with the descriptions and parties learned from your entries. Search and correct the linked values here, or run a new sync.
        </p>
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <div className="relative w-72">
          <Search className="text-muted-foreground absolute top-2.5 left-2.5 size-4" />
          <Input className="pl-8" placeholder="Search ledgers..." value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
        <Button variant="outline" size="sm" disabled={data.syncing} onClick={() => void data.runSync()}>
          {data.syncing ? <Loader2 className="animate-spin" /> : <RefreshCw />}
          Sync ledgers
        </Button>
        {data.sync && (
          <span data-slot="sync-status" className="text-muted-foreground text-sm">
            {syncStatusText(data.sync)}
          </span>
        )}
      </div>
      {data.loadError !== null && <LoadError what="the learned values" message={data.loadError} onRetry={data.retry} />}
      <div className="flex min-h-0 flex-1 flex-col gap-4 lg:flex-row">
        {LEDGER_PANELS.map((panel) => (
          <LedgerMemorySection key={panel.filter} panel={panel} search={search} groups={groups} data={data} />
        ))}
      </div>
    </div>
  );
}
