"use client";
// The inbox button of the top bar and its sheet: today's open items, each opened or marked done.
import { BellRing, CheckCircle2, Inbox, Loader2 } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useRef, useState } from "react";

import { useReadAgain } from "@/lib/writes/read-again";
import { SideSheetHeader } from "@/components/frame/side-sheet-header";
import { Button } from "@/components/ui/button";
import { Sheet, SheetContent, SheetFooter } from "@/components/ui/sheet";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { actionItemRecordId, actionItemRoute } from "@/lib/inbox/rules";
import { actionInbox, useActionInbox } from "@/lib/inbox/store";
import { requestRecordFocus } from "@/lib/records/focus-handoff";
import type { ActionItem } from "@/lib/server-api";

import { IconBadge } from "./icon-badge";
import { InboxItem } from "./inbox-item";

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function inboxTooltip(count: number): string {
  return count > 0 ? `${plural(count, "item", "items")} need action` : "Notifications";
}

export function ActionInbox() {
  const router = useRouter();
  const { items, count, loading, refresh, dismiss, dismissAll } = useActionInbox();
  const [open, setOpen] = useState(false);
  const wasOpen = useRef(false);

  useReadAgain("action-inbox", refresh);
  useEffect(() => actionInbox.startMidnightRefresh(), []);
  useEffect(() => {
    if (open && !wasOpen.current) void refresh();
    wasOpen.current = open;
  }, [open, refresh]);

  const openItem = (item: ActionItem) => {
    const route = actionItemRoute(item);
    if (route === null) return;
    setOpen(false);
    const recordId = actionItemRecordId(item);
    if (recordId !== null) requestRecordFocus(recordId);
    router.push(route);
  };

  return (
    <>
      <Tooltip>
        <TooltipTrigger asChild>
          <Button variant="ghost" size="icon" className="relative" data-slot="inbox-button" aria-label="Notifications" onClick={() => setOpen(true)}>
            <BellRing />
            <IconBadge slot="inbox-badge" count={count} className="bg-destructive text-white" />
          </Button>
        </TooltipTrigger>
        <TooltipContent>{inboxTooltip(count)}</TooltipContent>
      </Tooltip>
      <Sheet open={open} onOpenChange={setOpen}>
        <SheetContent side="right" showCloseButton={false} onOpenAutoFocus={(e) => e.preventDefault()} data-slot="inbox-sheet" className="w-full gap-0 sm:max-w-md">
          <SideSheetHeader
            icon={Inbox}
            title="Notifications"
            description={count > 0 ? `${plural(count, "entry", "entries")} need action today` : "Nothing needs action today"}
            loading={loading}
            onRefresh={() => void refresh()}
          />
          <div className="min-h-0 flex-1 space-y-2 overflow-y-auto p-4">
            {loading && items.length === 0 ? (
              <div className="flex justify-center py-10">
                <Loader2 className="text-muted-foreground size-6 animate-spin" />
              </div>
            ) : items.length === 0 ? (
              <div className="flex flex-col items-center gap-2 py-10 text-center">
                <CheckCircle2 className="size-8 text-green-600" />
                <p className="text-sm font-medium">Nothing needs action today.</p>
                <p className="text-muted-foreground text-xs">Outstanding payments, receipts and reminders reappear here each morning until they are handled.</p>
              </div>
            ) : (
              items.map((item) => <InboxItem key={String(item.id)} item={item} onOpen={() => openItem(item)} onDone={() => void dismiss(item.id)} />)
            )}
          </div>
          {items.length > 0 && (
            <SheetFooter className="flex-row items-center justify-between border-t">
              <span className="text-muted-foreground text-xs">The list resets every day at midnight.</span>
              <Button variant="ghost" size="sm" onClick={() => void dismissAll()}>
                Clear all
              </Button>
            </SheetFooter>
          )}
        </SheetContent>
      </Sheet>
    </>
  );
}
