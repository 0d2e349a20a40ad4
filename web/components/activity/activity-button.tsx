"use client";
// The activity button of the top bar with its unseen badge, the sheet, and the global keys.
import { History } from "lucide-react";
import { useState } from "react";

import { IconBadge } from "@/components/inbox/icon-badge";
import { Button } from "@/components/ui/button";
import { Sheet, SheetContent } from "@/components/ui/sheet";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { activitySeen, useUnseenActivity } from "@/lib/activity/seen";
import { useYear } from "@/lib/year";

import { ActivitySheetBody } from "./activity-sheet";
import { GlobalUndoRedo } from "./global-undo-redo";
import { useActivityFeed } from "./use-activity-feed";

export function ActivityButton() {
  const { year } = useYear();
  const [open, setOpen] = useState(false);
  const feed = useActivityFeed(year, open);
  const unseen = useUnseenActivity();

  const openSheet = () => {
    activitySeen.resetUnseen();
    setOpen(true);
    feed.refresh();
  };

  return (
    <>
      <GlobalUndoRedo />
      <Tooltip>
        <TooltipTrigger asChild>
          <Button variant="ghost" size="icon" className="relative" data-slot="activity-button" aria-label="Activity Log" onClick={openSheet}>
            <History />
            <IconBadge slot="activity-badge" count={unseen} className="bg-primary text-primary-foreground" />
          </Button>
        </TooltipTrigger>
        <TooltipContent>Activity Log</TooltipContent>
      </Tooltip>
      <Sheet open={open} onOpenChange={setOpen}>
        <SheetContent side="right" showCloseButton={false} onOpenAutoFocus={(e) => e.preventDefault()} data-slot="activity-sheet" className="w-full gap-0 sm:max-w-md">
          <ActivitySheetBody feed={feed} />
        </SheetContent>
      </Sheet>
    </>
  );
}
