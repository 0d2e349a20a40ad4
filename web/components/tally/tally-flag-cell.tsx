"use client";
// The cell of a Tally flag: a box that posts or reverts, and a small button that posts or
// re-checks. Without posting it is the plain checkbox the table gives as `fallback`.
import { Loader2Icon, RefreshCwIcon, SendIcon } from "lucide-react";
import type { ReactNode, SyntheticEvent } from "react";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import type { Id } from "@/lib/server-api";
import { isFlagSet, tallyFlagBlockReason } from "@/lib/tally";
import { cn } from "@/lib/utils";

import { useTallyPost } from "./tally-post-provider";

export interface TallyFlagCellProps {
  entityType: string;
  entityId: Id;
  flagKind: string;
  value: unknown;
  row: Readonly<Record<string, unknown>>;
  isPending?: boolean;
  fallback: ReactNode;
}

const stop = (e: SyntheticEvent) => e.stopPropagation();

export function TallyFlagCell({ entityType, entityId, flagKind, value, row, isPending, fallback }: TallyFlagCellProps) {
  const tally = useTallyPost();
  if (!tally || !tally.enabled) return <>{fallback}</>;

  const set = isFlagSet(value);
  const busy = tally.isBusy(entityId, flagKind);
  const error = tally.errorFor(entityId, flagKind);
  const reason = tallyFlagBlockReason(entityType, flagKind, row);
  // A set flag can always be reverted.
  const blocked = reason !== null && !set;
  const disabled = busy || !!isPending || blocked;
  const request = { entityType, entityId, flagKind };
  const boxTip = error ?? reason ?? (set ? "Uncheck to revert in Tally" : "Post to Tally");
  const buttonTip = error ?? reason ?? (set ? "Re-check in Tally" : "Post to Tally");

  return (
    <div
      className={cn("flex items-center gap-1", isPending && "pointer-events-none opacity-50")}
      data-flag-cell={flagKind}
      onClick={stop}
      onMouseDown={stop}
      onDoubleClick={stop}
      onKeyDown={stop}
    >
      <Tooltip>
        <TooltipTrigger asChild>
          {/* The wrapper keeps the tooltip on a disabled box. */}
          <span className="inline-flex">
            <Checkbox
              aria-label={boxTip}
              checked={set}
              disabled={disabled}
              data-error={error ? "" : undefined}
              className={cn(blocked && "opacity-40", error && "border-destructive data-[state=checked]:bg-destructive data-[state=checked]:border-destructive")}
              onCheckedChange={() => tally.requestFlag(request, set, "toggle")}
            />
          </span>
        </TooltipTrigger>
        <TooltipContent>{boxTip}</TooltipContent>
      </Tooltip>
      <Tooltip>
        <TooltipTrigger asChild>
          <span className="inline-flex">
            <Button
              type="button"
              variant="ghost"
              size="icon-sm"
              className="size-6"
              aria-label={buttonTip}
              disabled={disabled}
              onClick={() => tally.requestFlag(request, set, set ? "retry" : "toggle")}
            >
              {busy ? <Loader2Icon className="size-3.5 animate-spin" /> : set ? <RefreshCwIcon className="size-3.5" /> : <SendIcon className="size-3.5" />}
            </Button>
          </span>
        </TooltipTrigger>
        <TooltipContent>{buttonTip}</TooltipContent>
      </Tooltip>
    </div>
  );
}
