"use client";

import { useEffect, useMemo, useRef } from "react";

import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import type { BackupLogEntry } from "@/lib/server-api";

// `unknown`: the log could not be read, so an empty one says nothing.
export function BackupLog({ entries, unknown = false, onClear }: { entries: BackupLogEntry[]; unknown?: boolean; onClear: () => void }) {
  const newestFirst = useMemo(() => [...entries].reverse(), [entries]);
  const box = useRef<HTMLDivElement>(null);

  // New lines appear at the top; follow them unless the user scrolled down to read.
  useEffect(() => {
    const el = box.current;
    if (el && el.scrollTop < 120) el.scrollTop = 0;
  }, [entries.length]);

  return (
    <div className="space-y-1.5">
      <div className="flex items-center justify-between">
        <Label>Backup log</Label>
        <Button variant="ghost" size="sm" disabled={entries.length === 0} onClick={onClear}>
          Clear
        </Button>
      </div>
      <div ref={box} data-slot="backup-log" className="bg-muted/40 max-h-64 overflow-y-auto rounded-md border p-2 font-mono text-xs">
        {newestFirst.length === 0 ? (
          !unknown && <p className="text-muted-foreground">No backup activity yet.</p>
        ) : (
          newestFirst.map((e) => (
            <p key={e.seq} data-slot="backup-log-line" className={e.level === "error" ? "text-destructive" : e.level === "warn" ? "text-amber-600" : undefined}>
              {e.timestamp} [{e.phase}] {e.message}
            </p>
          ))
        )}
      </div>
    </div>
  );
}
