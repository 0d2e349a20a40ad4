"use client";
// The items of the preview dialog: automatic proposals with their tick boxes, conflicts with the
// ways to resolve them. Every field of a proposal may be missing.
import { Loader2 } from "lucide-react";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import type { MatchProposal, StatementLine } from "@/lib/reconciliation/types";
import { autoItemText, conflictCandidateText, hasCandidate } from "@/lib/reconciliation/why-matched";

import { WhyItMatchedGrid } from "./why-it-matched-grid";

type Proposal = Partial<MatchProposal>;
type LineOf = (p: Proposal) => StatementLine | null;
const idOf = (p: Proposal) => String(p.statementId);

export function AutoProposalList(props: {
  items: Proposal[];
  // A warning per item, by position (an entry proposed for more than one line).
  warnings: readonly (string | null)[];
  lineOf: LineOf;
  selected: ReadonlySet<string>;
  onToggle: (id: string, on: boolean) => void;
  onOpen: (p: Proposal) => void;
}) {
  if (props.items.length === 0) return <p className="text-muted-foreground text-sm">Nothing auto-matched.</p>;
  return (
    <ol className="space-y-2">
      {props.items.map((p, i) => {
        const line = props.lineOf(p);
        return (
          <li key={`${idOf(p)}-${i}`} data-slot="auto-proposal" className="flex gap-2 rounded-md border p-2">
            <span className="text-muted-foreground w-5 text-right text-xs">{i + 1}</span>
            <Checkbox aria-label={`Select match ${i + 1}`} checked={props.selected.has(idOf(p))} onCheckedChange={(v) => props.onToggle(idOf(p), v === true)} />
            <div className="min-w-0 flex-1 space-y-1">
              <button type="button" className="block text-left text-sm" onClick={() => props.onOpen(p)}>
                <span className="font-medium">{autoItemText(p, line)}</span>
                <span className="text-muted-foreground block truncate text-xs">{line?.description ?? ""}</span>
              </button>
              {props.warnings[i] && (
                <p className="text-xs text-amber-700 dark:text-amber-300" role="alert" data-slot="auto-proposal-warning">
                  ⚠ {props.warnings[i]}
                </p>
              )}
              <WhyItMatchedGrid match={p} statement={line} />
            </div>
          </li>
        );
      })}
    </ol>
  );
}

export function ConflictList(props: {
  items: Proposal[];
  lineOf: LineOf;
  using: string | null;
  onUse: (p: Proposal) => void;
  onChoose: (p: Proposal) => void;
  onDetails: (p: Proposal) => void;
}) {
  if (props.items.length === 0) return <p className="text-muted-foreground text-sm">No conflicts.</p>;
  return (
    <ol className="space-y-2">
      {props.items.map((p, i) => {
        const line = props.lineOf(p);
        const candidate = hasCandidate(p);
        return (
          <li key={`${idOf(p)}-${i}`} data-slot="conflict" className="flex gap-2 rounded-md border p-2">
            <span className="text-muted-foreground w-5 text-right text-xs">{i + 1}</span>
            <div className="min-w-0 flex-1 space-y-1 text-sm">
              <p className="font-medium">
                {formatDisplayDate(line?.valueDate)} · {line?.description ?? ""}
              </p>
              {p.reason && <p className="text-red-600">{p.reason}</p>}
              {candidate ? (
                <>
                  <WhyItMatchedGrid match={p} statement={line} />
                  <p className="text-muted-foreground text-xs">{conflictCandidateText(p)}</p>
                </>
              ) : (
                <p className="text-muted-foreground text-xs">No single candidate — pick the right entry manually.</p>
              )}
              <div className="flex gap-1">
                {candidate && (
                  <Button size="sm" variant="outline" disabled={props.using !== null} onClick={() => props.onUse(p)}>
                    {props.using === idOf(p) && <Loader2 className="animate-spin" />}
                    Use this candidate
                  </Button>
                )}
                <Button size="sm" variant="outline" onClick={() => props.onChoose(p)}>Choose different…</Button>
                <Button size="sm" variant="ghost" onClick={() => props.onDetails(p)}>Details</Button>
              </div>
            </div>
          </li>
        );
      })}
    </ol>
  );
}
