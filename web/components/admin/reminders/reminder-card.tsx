"use client";

import { Clock, FlaskConical, Loader2, Pencil, ScrollText, Trash2 } from "lucide-react";
import type { ReactNode } from "react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { labelOf, REMINDER_TABLES, scheduleText } from "@/lib/admin/reminders";
import type { ReminderConfig } from "@/lib/server-api";

import type { Reminders } from "./use-reminders";

function IconButton({ label, onClick, disabled, className, children }: { label: string; onClick: () => void; disabled?: boolean; className?: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={label} disabled={disabled} onClick={onClick} className={className}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

export function ReminderCard({ config: c, r }: { config: ReminderConfig; r: Reminders }) {
  const testing = r.testingId !== null && String(r.testingId) === String(c.id);
  return (
    <Card data-slot="reminder-card" className="flex flex-row items-center gap-4 px-5 py-4">
      <div className="min-w-0 flex-1 space-y-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="font-semibold">{c.name}</span>
          <Badge variant="outline">{labelOf(REMINDER_TABLES, c.tableId)}</Badge>
          <Badge
            role="button"
            tabIndex={0}
            variant={c.isActive ? "default" : "secondary"}
            className="cursor-pointer"
            onClick={() => void r.toggleActive(c)}
          >
            {c.isActive ? "Active" : "Inactive"}
          </Badge>
        </div>
        <p className="text-muted-foreground flex items-center gap-1.5 text-sm">
          <Clock className="size-3.5" />
          {c.triggerTime} · {scheduleText(c)}
        </p>
        <p className="text-muted-foreground truncate text-sm italic">“{c.message}”</p>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <IconButton label="Test now" disabled={testing} onClick={() => void r.test(c)}>
          {testing ? <Loader2 className="animate-spin" /> : <FlaskConical />}
        </IconButton>
        <IconButton label="View logs" onClick={() => void r.showLogs(c)}>
          <ScrollText />
        </IconButton>
        <IconButton label="Edit" onClick={() => r.openEdit(c)}>
          <Pencil />
        </IconButton>
        <IconButton label="Delete" className="text-destructive" onClick={() => void r.remove(c)}>
          <Trash2 />
        </IconButton>
      </div>
    </Card>
  );
}
