"use client";
// The header of the top bar's side sheets (activity, notifications): an icon, the title with a
// line below it, and Refresh and Close.
import { RefreshCw, X, type LucideIcon } from "lucide-react";

import { Button } from "@/components/ui/button";
import { SheetClose, SheetDescription, SheetHeader, SheetTitle } from "@/components/ui/sheet";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { cn } from "@/lib/utils";

function IconTip({ tip, children }: { tip: string; children: React.ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent>{tip}</TooltipContent>
    </Tooltip>
  );
}

export function SideSheetHeader({
  icon: Icon,
  title,
  description,
  descriptionSlot,
  loading,
  onRefresh,
}: {
  icon: LucideIcon;
  title: string;
  description: string;
  descriptionSlot?: string;
  loading: boolean;
  onRefresh: () => void;
}) {
  return (
    <SheetHeader className="flex-row items-center gap-3 border-b">
      <div className="bg-muted flex size-9 items-center justify-center rounded-full">
        <Icon className="size-4" />
      </div>
      <div className="min-w-0 flex-1">
        <SheetTitle>{title}</SheetTitle>
        <SheetDescription {...(descriptionSlot ? { "data-slot": descriptionSlot } : {})}>{description}</SheetDescription>
      </div>
      <IconTip tip="Refresh">
        <Button variant="ghost" size="icon-sm" aria-label="Refresh" disabled={loading} onClick={onRefresh}>
          <RefreshCw className={cn(loading && "animate-spin")} />
        </Button>
      </IconTip>
      <IconTip tip="Close">
        <SheetClose asChild>
          <Button variant="ghost" size="icon-sm" aria-label="Close">
            <X />
          </Button>
        </SheetClose>
      </IconTip>
    </SheetHeader>
  );
}
