"use client";
// The grounds of a match: cheque, amount, date and reference, line against entry, each coloured.
import { AlertTriangle, Check, X } from "lucide-react";

import { groundRows, type Tone } from "@/lib/reconciliation/why-matched";
import type { MatchProposal, StatementLine } from "@/lib/reconciliation/types";
import { cn } from "@/lib/utils";

const TONES: Record<Tone, string> = {
  ok: "text-emerald-700 dark:text-emerald-400",
  bad: "text-red-700 dark:text-red-400",
  warn: "text-amber-700 dark:text-amber-400",
  mute: "text-muted-foreground",
};
const ICONS = { ok: Check, bad: X, warn: AlertTriangle, mute: null } as const;

export function WhyItMatchedGrid({ match, statement }: { match: Partial<MatchProposal>; statement: Partial<StatementLine> | null | undefined }) {
  const rows = groundRows(match, statement);
  return (
    <div data-slot="why-it-matched" className="text-xs">
      <div className="grid grid-cols-[3rem_1fr_1fr] gap-x-2 gap-y-0.5">
        <span />
        <span className="text-muted-foreground font-semibold">Statement</span>
        <span className="text-muted-foreground font-semibold">Entry</span>
        {rows.map((r) => {
          const Icon = ICONS[r.tone];
          return (
            <div key={r.label} data-tone={r.tone} className={cn("contents", TONES[r.tone])}>
              <span className="font-semibold">{r.label}</span>
              <span className="flex items-center gap-1">
                {Icon && <Icon className="size-3 shrink-0" />}
                {r.statement}
              </span>
              <span>{r.entry}</span>
            </div>
          );
        })}
      </div>
      {match.reason && <p className="text-muted-foreground mt-1">{match.reason}</p>}
    </div>
  );
}
