"use client";
// The entries of one batch shown as one line, with Undo All or Redo All.
import { ArrowLeftRight, Clock, Loader2, Plus, Redo2, Trash2, Undo2 } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { ageText, groupOlderText, groupText, recordLabel, type BatchGroup } from "@/lib/activity/entries";
import { mayUndoChangesOf, type FeedUser } from "@/lib/activity/labels";
import { redoBatch, undoBatch } from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { TONES } from "./action-look";
import { refreshFeed } from "./activity-row";
import { runShownUndo } from "./shown-undo";
import { visibleFieldsOf } from "@/lib/activity/visible-fields";

export function BatchGroupRow({ group, isNew, now, user }: { group: BatchGroup; isNew: boolean; now: Date; user: FeedUser | null }) {
  const [busy, setBusy] = useState(false);
  const allUndone = group.logs.every((e) => e.isUndone);
  const tone = TONES[group.action === "DELETE" ? "red" : group.action === "RECONCILE" ? "cyan" : "green"];
  const Icon = group.action === "DELETE" ? Trash2 : group.action === "RECONCILE" ? ArrowLeftRight : Plus;
  const text = groupText(group);
  const [verb, ...rest] = text.split(" ");

  const run = async () => {
    setBusy(true);
    const which = allUndone ? "redo" : "undo";
    try {
      // Sent only while every change of the batch, read from the server whatever the feed lists,
      // is still its record's latest (the one undone last).
      await runShownUndo({
        place: "batch row",
        which,
        shown: group.logs.filter((e) => Boolean(e.isUndone) === allUndone).map((e) => ({ entityType: e.entityType, entityId: e.entityId, changeId: e.id })),
        send: (shown) => (allUndone ? redoBatch(group.batchId, shown) : undoBatch(group.batchId, shown)),
        reread: refreshFeed,
        done: (r) => {
          toast.success(allUndone ? `Batch redone (${r.undone} restored)` : `Batch undone (${r.undone} reverted)`);
          refreshFeed();
        },
        failText: allUndone ? "Failed to redo batch" : "Failed to undo batch",
        visible: visibleFieldsOf(user, group.entityType),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      data-slot="batch-group"
      data-batch={group.batchId}
      className={cn("rounded-lg border p-2.5", tone.box, isNew && "activity-slide-in")}
    >
      <div className="flex items-center gap-2">
        <div className={cn("flex size-7 shrink-0 items-center justify-center rounded-full", tone.circle)}>
          <Icon className="size-3.5" />
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-1 text-sm" data-slot="batch-text">
            <span className="font-medium">{group.changedBy ?? "Unknown"}</span>
            <span>{verb}</span>
            <Popover>
              <PopoverTrigger asChild>
                <button type="button" className="underline decoration-dotted underline-offset-2">
                  {rest.join(" ")}
                </button>
              </PopoverTrigger>
              <PopoverContent className="w-64 p-2">
                <div className="mb-1 text-xs font-semibold">Batched records</div>
                <ul className="max-h-40 overflow-y-auto text-xs">
                  {group.logs.map((e) => (
                    <li key={String(e.id)} className="truncate py-0.5">{recordLabel(e)}</li>
                  ))}
                </ul>
              </PopoverContent>
            </Popover>
          </div>
          <div className="text-muted-foreground mt-0.5 flex items-center gap-1 text-xs">
            <Clock className="size-3" />
            {ageText(group.createdAt, now, groupOlderText)}
          </div>
        </div>
        {mayUndoChangesOf(user, group.logs) && (
          <Button
            size="sm"
            variant={!allUndone && group.action === "DELETE" ? "destructive" : "outline"}
            disabled={busy}
            onClick={() => void run()}
          >
            {busy ? <Loader2 className="animate-spin" /> : allUndone ? <Redo2 /> : <Undo2 />}
            {allUndone ? "Redo All" : "Undo All"}
          </Button>
        )}
      </div>
    </div>
  );
}
