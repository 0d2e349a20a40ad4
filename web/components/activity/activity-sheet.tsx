"use client";
// The activity sheet: header with the count, the kind filter, the list and the "n new" pill.
import { ArrowUp, History, Inbox, Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";

import { SideSheetHeader } from "@/components/frame/side-sheet-header";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { groupEntries } from "@/lib/activity/entries";
import { KIND_FILTERS } from "@/lib/activity/labels";

import { ActivityRow } from "./activity-row";
import { BatchGroupRow } from "./batch-group-row";
import type { ActivityFeed } from "./use-activity-feed";

const PILL_DISTANCE = 120;
const ALL = "ALL";

export function activitySubtitle(total: number): string {
  return total > 0 ? `${total} ${total === 1 ? "action" : "actions"} recorded` : "Real-time activity log";
}

// The clock the ages are told by, a little fresher than each render.
function useNow(ms = 15_000): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), ms);
    return () => clearInterval(t);
  }, [ms]);
  return now;
}

export function ActivitySheetBody({ feed }: { feed: ActivityFeed }) {
  const now = useNow();
  const items = useMemo(() => groupEntries(feed.entries, feed.hasMore), [feed.entries, feed.hasMore]);
  const list = useRef<HTMLDivElement>(null);
  const [pill, setPill] = useState(0);
  const lastSeq = useRef(feed.arrivals.seq);

  useEffect(() => {
    if (feed.arrivals.seq === lastSeq.current) return;
    lastSeq.current = feed.arrivals.seq;
    if ((list.current?.scrollTop ?? 0) > PILL_DISTANCE) setPill((n) => n + feed.arrivals.count);
  }, [feed.arrivals]);

  return (
    <>
      <SideSheetHeader
        icon={History}
        title="Activity"
        description={activitySubtitle(feed.total)}
        descriptionSlot="activity-subtitle"
        loading={feed.loading}
        onRefresh={feed.refresh}
      />
      <div className="border-b px-4 py-2">
        <Select value={feed.filter ?? ALL} onValueChange={(v) => feed.setFilter(v === ALL ? null : v)}>
          <SelectTrigger size="sm" className="w-48" aria-label="Activity kind" data-slot="activity-filter">
            <SelectValue placeholder="All Activity" />
          </SelectTrigger>
          <SelectContent>
            {KIND_FILTERS.map((f) => (
              <SelectItem key={f.label} value={f.value ?? ALL}>
                {f.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <div className="relative min-h-0 flex-1">
        {pill > 0 && (
          <button
            type="button"
            data-slot="new-pill"
            className="bg-primary text-primary-foreground absolute top-2 left-1/2 z-10 flex -translate-x-1/2 items-center gap-1 rounded-full px-3 py-1 text-xs shadow"
            onClick={() => {
              list.current?.scrollTo({ top: 0, behavior: "smooth" });
              setPill(0);
            }}
          >
            <ArrowUp className="size-3" />
            {pill} new
          </button>
        )}
        <div
          ref={list}
          data-slot="activity-list"
          className="h-full space-y-2 overflow-y-auto p-4"
          onScroll={(e) => {
            if (e.currentTarget.scrollTop <= PILL_DISTANCE) setPill(0);
          }}
        >
          {feed.loading && feed.entries.length === 0 ? (
            <div className="text-muted-foreground flex flex-col items-center gap-2 py-10 text-sm">
              <Loader2 className="size-6 animate-spin" />
              Loading activity...
            </div>
          ) : feed.entries.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-10 text-center">
              <Inbox className="text-muted-foreground size-8" />
              <p className="text-sm font-medium">No activity yet</p>
              <p className="text-muted-foreground text-xs">Changes made to records will appear here in real time.</p>
            </div>
          ) : (
            <>
              {items.map((it) =>
                it.type === "group" ? (
                  <BatchGroupRow
                    key={`g:${it.group.batchId}:${it.group.action}:${String(it.group.logs[0].id)}`}
                    group={it.group}
                    isNew={it.group.logs.some((e) => feed.newIds.has(String(e.id)))}
                    now={now}
                    user={feed.user}
                  />
                ) : (
                  <ActivityRow key={String(it.entry.id)} entry={it.entry} isNew={feed.newIds.has(String(it.entry.id))} now={now} user={feed.user} />
                ),
              )}
              {feed.hasMore && (
                <Button variant="outline" className="w-full" disabled={feed.loadingMore} onClick={feed.loadMore}>
                  {feed.loadingMore ? (
                    <>
                      <Loader2 className="animate-spin" />
                      Loading...
                    </>
                  ) : (
                    "Load more"
                  )}
                </Button>
              )}
            </>
          )}
        </div>
      </div>
    </>
  );
}
