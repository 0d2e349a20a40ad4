"use client";

import { AlertTriangle, Check, Copy, RotateCcw } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { cn, copyToClipboard } from "@/lib/utils";

export interface ErrorReportInput {
  title: string;
  message: string;
  context?: string;
}

export function buildErrorReport({ title, message, context }: ErrorReportInput): string {
  const lines = [`Error: ${title}`, `Message: ${message}`];
  if (context) lines.push(`Context: ${context}`);
  const page = typeof window !== "undefined" ? window.location.pathname : "";
  lines.push(`Page: ${page}`);
  lines.push(`Timestamp: ${new Date().toISOString()}`);
  const agent = typeof navigator !== "undefined" && navigator.userAgent ? navigator.userAgent : "unknown";
  lines.push(`User Agent: ${agent}`);
  return lines.join("\n");
}

export interface ErrorDisplayProps {
  title?: string;
  message: string;
  context?: string;
  onRetry?: () => void;
  className?: string;
}

export function ErrorDisplay({
  title = "Something went wrong",
  message,
  context,
  onRetry,
  className,
}: ErrorDisplayProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Built on every draw, so the timestamp is when the card was drawn.
  const report = buildErrorReport({ title, message, context });

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    if (await copyToClipboard(report)) {
      setCopied(true);
      toast.success("Error details copied to clipboard");
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), 2000);
    } else {
      toast.error("Failed to copy — please select and copy manually");
    }
  };

  return (
    <div
      data-slot="error-display"
      className={cn("flex max-w-md flex-col items-center gap-4 p-6 text-center", className)}
    >
      <div className="bg-destructive/10 text-destructive flex size-14 items-center justify-center rounded-full">
        <AlertTriangle className="size-7" />
      </div>
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="text-muted-foreground text-sm break-words">{message}</p>
      <div className="flex gap-2">
        <Button variant="outline" size="sm" onClick={copy}>
          {copied ? <Check className="text-green-600" /> : <Copy />}
          {copied ? "Copied!" : "Copy Error Details"}
        </Button>
        {onRetry && (
          <Button size="sm" onClick={onRetry}>
            <RotateCcw />
            Retry
          </Button>
        )}
      </div>
      <p className="text-muted-foreground text-xs">
        Copy the error details above and send them to your developer for support.
      </p>
    </div>
  );
}
