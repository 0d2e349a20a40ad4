"use client";
// A field's error: a red mark at the field's end and a tooltip above it that stays open for as
// long as the error does. The wrapper is the same with and without an error, so the field
// inside keeps its state (a half-typed date) when the error comes and goes.
import { CircleAlert } from "lucide-react";
import type { ReactNode } from "react";

import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";

export interface FieldErrorTooltipProps {
  error?: { message?: string } | null;
  children: ReactNode;
}

export function FieldErrorTooltip({ error, children }: FieldErrorTooltipProps) {
  const message = error?.message || "";
  return (
    <Tooltip open={message !== ""}>
      <TooltipTrigger asChild>
        <div className="relative w-full">
          {children}
          {message && (
            <CircleAlert className="text-destructive pointer-events-none absolute top-1/2 right-7 size-3.5 -translate-y-1/2" aria-hidden />
          )}
        </div>
      </TooltipTrigger>
      {message && (
        <TooltipContent
          side="top"
          align="start"
          className="bg-destructive max-w-[16rem] border-transparent text-white"
          role="alert"
          data-testid="field-error"
        >
          {message}
        </TooltipContent>
      )}
    </Tooltip>
  );
}
