"use client";

import { AlertTriangle, RotateCcw } from "lucide-react";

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
