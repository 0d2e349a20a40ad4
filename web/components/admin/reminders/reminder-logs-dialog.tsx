"use client";

import { format } from "date-fns";
import { CheckCircle2, CircleOff, Loader2, ScrollText } from "lucide-react";

import { Badge } from "@/components/ui/badge";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { logDetailsText } from "@/lib/admin/reminders";

import type { Reminders } from "./use-reminders";

const when = (text: string) => {
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? text : format(d, "MMM d, yyyy HH:mm:ss");
};

export function ReminderLogsDialog({ r }: { r: Reminders }) {
  return (
    <Dialog open={r.logsFor !== null} onOpenChange={(open) => !open && r.closeLogs()}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <ScrollText className="size-5" /> Reminder Logs
          </DialogTitle>
          <DialogDescription>Recent check results for this reminder rule.</DialogDescription>
        </DialogHeader>
        {r.logsLoading ? (
          <div className="flex justify-center py-8">
            <Loader2 className="text-muted-foreground size-6 animate-spin" />
          </div>
        ) : r.logs.length === 0 ? (
          <p className="text-muted-foreground py-6 text-center text-sm">No logs yet. The checker runs every 60 seconds.</p>
        ) : (
          <ul className="max-h-96 space-y-2 overflow-y-auto">
            {r.logs.map((log) => {
              const details = logDetailsText(log.details);
              return (
                <li key={String(log.id)} data-slot="reminder-log" className="flex items-start gap-2 rounded-md border p-2 text-sm">
                  {log.triggered ? <CircleOff className="mt-0.5 size-4 shrink-0 text-amber-500" /> : <CheckCircle2 className="mt-0.5 size-4 shrink-0 text-green-600" />}
                  <div className="min-w-0 flex-1 space-y-1">
                    <div className="flex items-center gap-2">
                      <Badge variant={log.triggered ? "destructive" : "secondary"}>{log.triggered ? "Triggered" : "OK"}</Badge>
                      <span className="text-muted-foreground text-xs">{when(log.checkedAt)}</span>
                    </div>
                    {details !== null && <p className="truncate font-mono text-xs">{details}</p>}
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </DialogContent>
    </Dialog>
  );
}
