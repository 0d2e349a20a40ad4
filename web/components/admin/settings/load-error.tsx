"use client";

import { AlertTriangle, Loader2, RotateCcw } from "lucide-react";
import type { ReactNode } from "react";

import type { Read } from "@/components/admin/use-read";
import { Button } from "@/components/ui/button";

// A load that failed: what it was, why, and a way to try again. Saving stays off meanwhile.
export function LoadError({ what, message, onRetry }: { what: string; message: string; onRetry: () => void }) {
  return (
    <div
      role="alert"
      data-slot="load-error"
      className="border-destructive/40 bg-destructive/5 text-destructive flex items-start gap-3 rounded-md border p-3 text-sm"
    >
      <AlertTriangle className="mt-0.5 size-4 shrink-0" />
      <div className="min-w-0 flex-1">
        <p className="font-medium">Could not load {what}</p>
        <p className="break-words opacity-90">{message}</p>
      </div>
      <Button size="sm" variant="outline" onClick={onRetry}>
        <RotateCcw />
        Retry
      </Button>
    </div>
  );
}

/** A read still out: said in place of the values it will bring. */
export function ReadPending({ text }: { text: string }) {
  return (
    <p data-slot="read-pending" role="status" className="text-muted-foreground flex items-center text-sm">
      <Loader2 className="mr-2 size-4 animate-spin" /> {text}
    </p>
  );
}

/** The form's fields once their read has succeeded; meanwhile the read's progress or failure. */
export function AfterRead({ read, what, loading, children }: { read: Read; what: string; loading?: string; children: ReactNode }) {
  if (read.phase === "failed") return <LoadError what={what} message={read.error ?? ""} onRetry={read.retry} />;
  if (read.phase === "reading") return <ReadPending text={loading ?? `Loading ${what}…`} />;
  return <>{children}</>;
}
