"use client";

import { Inbox, SearchX } from "lucide-react";

import { Button } from "@/components/ui/button";

// What stands below the header of an empty grid.
export function TableEmptyState({ hasRecords, term, onAdd }: { hasRecords: boolean; term: string; onAdd?: () => void }) {
  const trimmed = term.trim();
  if (!hasRecords) {
    return (
      <div className="flex flex-col items-center gap-2 py-12 text-center" data-slot="table-empty">
        <Inbox className="text-muted-foreground size-8" />
        <p className="font-semibold">No records found</p>
        <p className="text-muted-foreground max-w-sm text-sm">
          It looks like you haven&apos;t added any records yet. Let&apos;s get started by creating your first one.
        </p>
        {onAdd && (
          <Button size="sm" onClick={onAdd}>
            Add First Record
          </Button>
        )}
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-2 py-12 text-center" data-slot="table-empty">
      <SearchX className="text-muted-foreground size-8" />
      <p className="font-semibold">No results found</p>
      <p className="text-muted-foreground max-w-sm text-sm">
        {trimmed !== ""
          ? `No records match "${trimmed}". Try a different search term.`
          : "We couldn't find any records matching your current filters. Try adjusting your search criteria."}
      </p>
    </div>
  );
}
