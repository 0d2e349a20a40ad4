"use client";

import { Bell, Loader2, Plus } from "lucide-react";

import { LoadError, ReadPending } from "@/components/admin/settings/load-error";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";

import { ReminderCard } from "./reminder-card";
import { ReminderEditor } from "./reminder-editor";
import { ReminderLogsDialog } from "./reminder-logs-dialog";
import { useReminders } from "./use-reminders";

export function RemindersPage() {
  const r = useReminders();
  if (r.loading) {
    return (
      <div data-slot="page-loading" className="flex h-64 items-center justify-center">
        <Loader2 className="text-muted-foreground size-6 animate-spin" />
      </div>
    );
  }
  return (
    <div data-slot="reminders-page" className="flex max-w-5xl flex-col gap-4 p-6">
      <div className="flex items-center justify-between">
        <h1 className="flex items-center gap-2 text-2xl font-semibold">
          <Bell className="size-6" /> Reminder Rules
        </h1>
        <Button onClick={r.openNew}>
          <Plus /> New Reminder
        </Button>
      </div>
      {r.loadError !== null && <LoadError what="the reminder rules" message={r.loadError} onRetry={r.retry} />}
      {r.retrying && <ReadPending text="Loading the reminder rules…" />}
      {!r.loaded ? null : r.configs.length === 0 ? (
        <Card className="flex flex-col items-center gap-2 py-12">
          <Bell className="text-muted-foreground/40 size-10" />
          <p className="font-semibold">No reminder rules configured</p>
          <p className="text-muted-foreground text-sm">Create a rule to remind users to complete entries on schedule.</p>
        </Card>
      ) : (
        r.configs.map((c) => <ReminderCard key={String(c.id)} config={c} r={r} />)
      )}
      <ReminderEditor r={r} />
      <ReminderLogsDialog r={r} />
    </div>
  );
}
