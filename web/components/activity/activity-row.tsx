"use client";
// One entry of the feed: who did what to which record, how long ago, its details and undo.
import { ChevronDown, Clock, Loader2, Undo2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { ageText, recordLabel, type ActivityEntry } from "@/lib/activity/entries";
import { actionStyle, canUndoEntry, kindLabel, mayUndoChangesOf, type FeedUser } from "@/lib/activity/labels";
import { EVENTS } from "@/lib/constants";
import { staleText } from "@/lib/activity/undo-check";
import { undoAction } from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { ICONS, TONES } from "./action-look";
import { EntryDetails } from "./entry-details";
import { runShownUndo } from "./shown-undo";
import { visibleFieldsOf } from "@/lib/activity/visible-fields";

export const STALE_UNDO = staleText("undo", "feed row");

export const refreshFeed = () => window.dispatchEvent(new Event(EVENTS.ACTIVITY_REFRESH));

export function ActivityRow({ entry, isNew, now, user }: { entry: ActivityEntry; isNew: boolean; now: Date; user: FeedUser | null }) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const style = actionStyle(entry.action);
  const tone = TONES[style.tone];
  const Icon = ICONS[style.icon];
  const hasDiff = entry.diff !== null && Object.keys(entry.diff).length > 0;

  const undo = async (e: React.MouseEvent) => {
    e.stopPropagation();
    setBusy(true);
    try {
      // The server undoes the record's latest change: sent only while that is this row's.
      await runShownUndo({
        place: "feed row",
        which: "undo",
        shown: [{ entityType: entry.entityType, entityId: entry.entityId, changeId: entry.id }],
        send: (shown) => undoAction(entry.entityType, entry.entityId, shown),
        reread: refreshFeed,
        done: () => {
          toast.success("Action undone");
          refreshFeed();
        },
        failText: "Failed to undo",
        visible: visibleFieldsOf(user, entry.entityType),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      data-slot="activity-row"
      data-id={String(entry.id)}
      data-action={entry.action}
      className={cn("group cursor-pointer rounded-lg border p-2.5", tone.box, isNew && "activity-slide-in")}
      onClick={() => setOpen((o) => !o)}
    >
      <div className="flex items-start gap-2">
        <div className={cn("flex size-7 shrink-0 items-center justify-center rounded-full", tone.circle)}>
          <Icon className="size-3.5" />
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-1 text-sm">
            <span className="font-medium">{entry.changedBy ?? "Unknown"}</span>
            <span className="text-muted-foreground hidden sm:inline">{style.verb}</span>
            <span>{kindLabel(entry.entityType)}</span>
            <span className="hidden truncate font-medium sm:inline">{recordLabel(entry)}</span>
            <span className={cn("rounded px-1.5 py-0.5 text-[10px] font-medium", tone.badge)}>{style.badge}</span>
          </div>
          <div className="text-muted-foreground mt-0.5 flex items-center gap-1 text-xs">
            <Clock className="size-3" />
            {ageText(entry.createdAt, now)}
          </div>
        </div>
        <div className="flex shrink-0 items-center gap-1">
          {canUndoEntry(entry.action, entry.isUndone) && mayUndoChangesOf(user, [entry]) && (
            <Tooltip>
              <TooltipTrigger asChild>
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label="Undo"
                  data-slot="row-undo"
                  className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
                  disabled={busy}
                  onClick={undo}
                >
                  {busy ? <Loader2 className="animate-spin" /> : <Undo2 />}
                </Button>
              </TooltipTrigger>
              <TooltipContent>Undo the latest change on this record (not necessarily this row)</TooltipContent>
            </Tooltip>
          )}
          {hasDiff && (
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label="Details"
              onClick={(e) => {
                e.stopPropagation();
                setOpen((o) => !o);
              }}
            >
              <ChevronDown className={cn("transition-transform", open && "rotate-180")} />
            </Button>
          )}
        </div>
      </div>
      {open && hasDiff && <EntryDetails diff={entry.diff!} changedBy={entry.changedBy} />}
    </div>
  );
}
