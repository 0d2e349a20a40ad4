"use client";

import { transferText } from "@/lib/admin/backup";
import type { BackupStatus } from "@/lib/server-api";
import { formatBytes } from "@/lib/format";
import { Progress } from "@/components/ui/progress";

const local = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString();
};

export function BackupStatusPanel({ status: s }: { status: BackupStatus }) {
  const transfer = transferText(s, formatBytes);
  const percent = Number(s.overallPercent) || 0;
  return (
    <div data-slot="backup-status" className="space-y-2 rounded-md border p-3 text-sm">
      <div className="flex justify-between font-medium">
        <span>{s.running ? `Running — ${s.phase}` : "Status"}</span>
        <span data-slot="backup-status-value">{s.running ? `${percent.toFixed(1)}%` : s.lastStatus || "—"}</span>
      </div>
      <Progress value={percent} />
      <div className="text-muted-foreground grid gap-1 sm:grid-cols-2">
        {transfer && <p>{transfer}</p>}
        {s.nextRunAt && <p>Next run: {local(s.nextRunAt)}</p>}
        {s.lastRunAt && <p>Last run: {local(s.lastRunAt)}</p>}
        {s.localCopyStatus && (
          <p>
            Host share: {s.localCopyStatus === "ok" ? "copied" : s.localCopyStatus}
            {s.localFile ? ` — ${s.localFile}` : ""}
          </p>
        )}
        {s.remoteFile && <p>Uploaded: {s.remoteFile}</p>}
        {s.lastError && <p className="text-destructive sm:col-span-2">Error: {s.lastError}</p>}
      </div>
    </div>
  );
}
