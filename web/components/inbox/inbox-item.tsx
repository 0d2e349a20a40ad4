"use client";
// One open item of the inbox: what it is, when it came, and "Open" and "Done".
import { format } from "date-fns";
import { Bell, Check, ExternalLink, TriangleAlert } from "lucide-react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { actionItemLabel, actionItemRoute } from "@/lib/inbox/rules";
import type { ActionItem } from "@/lib/server-api";

function timeOf(createdAt: string): string {
  const t = Date.parse(createdAt);
  return Number.isFinite(t) ? format(new Date(t), "HH:mm") : "";
}

export function InboxItem({ item, onOpen, onDone }: { item: ActionItem; onOpen: () => void; onDone: () => void }) {
  const route = actionItemRoute(item);
  const Icon = item.kind === "PAYMENT_ACTION_NEEDED" ? TriangleAlert : Bell;
  return (
    <div data-slot="inbox-item" data-id={String(item.id)} className="rounded-lg border p-3">
      <div className="flex items-center gap-2">
        <Icon className={item.kind === "PAYMENT_ACTION_NEEDED" ? "size-4 shrink-0 text-amber-500" : "size-4 shrink-0"} />
        <Badge variant="secondary">{actionItemLabel(item.kind)}</Badge>
        <span className="min-w-0 flex-1 truncate text-sm font-medium">{item.title}</span>
        <span className="text-muted-foreground shrink-0 text-xs">{timeOf(item.createdAt)}</span>
      </div>
      <p className="text-muted-foreground mt-1 text-sm break-words whitespace-normal">{item.body}</p>
      <div className="mt-2 flex justify-end gap-2">
        {route !== null && (
          <Button variant="outline" size="sm" onClick={onOpen}>
            <ExternalLink />
            Open
          </Button>
        )}
        <Tooltip>
          <TooltipTrigger asChild>
            <Button variant="ghost" size="sm" onClick={onDone}>
              <Check />
              Done
            </Button>
          </TooltipTrigger>
          <TooltipContent>Mark as handled — returns tomorrow if still outstanding</TooltipContent>
        </Tooltip>
      </div>
    </div>
  );
}
