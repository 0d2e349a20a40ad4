"use client";
// The server's proposals for every unmatched line: automatic ones to confirm in bulk, conflicts to
// resolve one by one, and the count of what is left.
import { Loader2 } from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { toastWriteError } from "@/lib/writes/write-toast";
import { indexRows, statusStyles } from "@/lib/reconciliation/status";
import type { MatchProposal, ReconciliationPreview, ReconciliationRow } from "@/lib/reconciliation/types";
import { previewRow, previewSummary, sharedEntryWarnings } from "@/lib/reconciliation/why-matched";
import * as ServerApi from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { AutoProposalList, ConflictList } from "./proposal-items";
import { confirmedToast } from "./confirm-toast";
import { ManualMatchDialog } from "./manual-match-dialog";
import { MatchedEntryPanel } from "./matched-entry-panel";

export interface AutoMatchPreviewDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  rows: readonly ReconciliationRow[];
  years: readonly number[];
  linkedIds: ReadonlySet<string>;
  onConfirmed: () => void;
}

const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);
const idOf = (p: Partial<MatchProposal>) => String(p.statementId);

interface Opened {
  proposal: Partial<MatchProposal>;
  conflict: boolean;
}

// Drawn again only when its props change: the page drawing its table leaves it as it is.
export const AutoMatchPreviewDialog = memo(function AutoMatchPreviewDialog({ open, onOpenChange, rows, years, linkedIds, onConfirmed }: AutoMatchPreviewDialogProps) {
  const [preview, setPreview] = useState<ReconciliationPreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [confirming, setConfirming] = useState(false);
  const [using, setUsing] = useState<string | null>(null);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [manualLine, setManualLine] = useState<string | null>(null);
  const tag = useRef(0);
  const byId = useMemo(() => (open ? indexRows(rows) : new Map<string, ReconciliationRow>()), [open, rows]);

  const load = useCallback(async () => {
    const mine = ++tag.current;
    setLoading(true);
    try {
      const p = await ServerApi.previewReconciliation();
      if (mine !== tag.current) return;
      setPreview(p);
      setSelected(new Set(list<Partial<MatchProposal>>(p?.auto).map(idOf)));
    } catch (err) {
      if (mine === tag.current) toastWriteError(err);
    } finally {
      if (mine === tag.current) setLoading(false);
    }
  }, []);

  // A confirm whose answer did not come is settled by the write path; the open dialog then reads
  // the proposals again, as after a reconnection, and offers only what is still open.
  useReadAgain("auto-match", open ? load : null);

  useEffect(() => {
    if (open) void load();
    else {
      tag.current++;
      setPreview(null);
      // Kept when already empty, so the closed dialog is not drawn again as it mounts.
      setSelected((s) => (s.size === 0 ? s : new Set()));
      setOpened(null);
      setManualLine(null);
      setLoading(false);
    }
  }, [open, load]);

  const auto = useMemo(() => list<Partial<MatchProposal>>(preview?.auto), [preview]);
  const conflicts = list<Partial<MatchProposal>>(preview?.conflicts);
  const warnings = useMemo(() => sharedEntryWarnings(auto), [auto]);
  const toggle = (id: string, on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const confirm = async () => {
    const matches = auto
      .filter((p) => selected.has(idOf(p)))
      .map((p) => ({ statementId: idOf(p), entityType: String(p.entityType), entityId: String(p.entityId), matchType: String(p.matchType) }));
    if (matches.length === 0) return void toast.error("No auto-matches selected");
    setConfirming(true);
    try {
      const res = await ServerApi.confirmReconciliation(matches);
      confirmedToast(`Reconciled ${res.confirmed.length} lines`, res.batchId, res.confirmed);
      onConfirmed();
      onOpenChange(false);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setConfirming(false);
    }
  };

  const useCandidate = async (p: Partial<MatchProposal>) => {
    if (using) return;
    setUsing(idOf(p));
    try {
      const res = await ServerApi.confirmReconciliation([{ statementId: idOf(p), entityType: String(p.entityType), entityId: String(p.entityId), matchType: "MANUAL" }]);
      confirmedToast("Conflict resolved manually", res.batchId, res.confirmed);
      onConfirmed();
      void load();
    } catch (err) {
      toastWriteError(err);
    } finally {
      setUsing(null);
    }
  };

  const lineOf = (p: Partial<MatchProposal>) => byId.get(idOf(p))?.statement ?? null;
  const panelRow = opened ? previewRow(opened.proposal, lineOf(opened.proposal)) : null;
  const n = selected.size;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-slot="auto-match-preview" className="flex max-h-[85vh] flex-col sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>Auto-match preview</DialogTitle>
          <DialogDescription>Only exact cheque and corroborated transfer matches auto-confirm. Conflicts never auto-confirm — resolve them below.</DialogDescription>
        </DialogHeader>
        {loading && !preview ? (
          <p className="text-muted-foreground flex items-center text-sm">
            <Loader2 className="size-4 animate-spin" /> Matching…
          </p>
        ) : (
          <div className="min-h-0 flex-1 space-y-4 overflow-y-auto pr-1">
            <section className="space-y-2">
              <div className="flex items-center gap-2 text-sm">
                <span className={cn("rounded-full border px-2 py-0.5 text-xs font-medium", statusStyles.done.className)}>{auto.length} auto</span>
                <span className="text-muted-foreground">
                  {n} selected · {auto.length - auto.filter((p) => selected.has(idOf(p))).length} unselected
                </span>
                {auto.length > 0 && (
                  <span className="ml-auto flex gap-1">
                    <Button variant="ghost" size="sm" onClick={() => setSelected(new Set(auto.map(idOf)))}>Select all</Button>
                    <Button variant="ghost" size="sm" onClick={() => setSelected(new Set())}>Clear</Button>
                  </span>
                )}
              </div>
              <AutoProposalList items={auto} warnings={warnings} lineOf={lineOf} selected={selected} onToggle={toggle} onOpen={(p) => setOpened({ proposal: p, conflict: false })} />
            </section>
            <section className="space-y-2">
              <span className={cn("rounded-full border px-2 py-0.5 text-xs font-medium", statusStyles.conflict.className)}>{conflicts.length} conflicts</span>
              <ConflictList
                items={conflicts}
                lineOf={lineOf}
                using={using}
                onUse={(p) => void useCandidate(p)}
                onChoose={(p) => setManualLine(idOf(p))}
                onDetails={(p) => setOpened({ proposal: p, conflict: true })}
              />
            </section>
            <p className="text-muted-foreground text-sm">{previewSummary(preview)}</p>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>Close</Button>
          <Button disabled={!preview || n === 0 || confirming} onClick={() => void confirm()}>
            {confirming && <Loader2 className="animate-spin" />}
            Confirm{n > 0 ? ` (${n})` : ""}
          </Button>
        </DialogFooter>
      </DialogContent>
      <MatchedEntryPanel
        row={panelRow}
        match={opened?.proposal}
        open={opened !== null}
        onOpenChange={(o) => !o && setOpened(null)}
        headline={opened?.conflict ? "Conflict · verify before confirming" : "Auto · ready to confirm"}
        isPreview
      />
      <ManualMatchDialog
        row={manualLine === null ? null : (byId.get(manualLine) ?? null)}
        years={years}
        linkedIds={linkedIds}
        open={manualLine !== null}
        onOpenChange={(o) => !o && setManualLine(null)}
        onMatched={() => {
          onConfirmed();
          void load();
        }}
      />
    </Dialog>
  );
});
