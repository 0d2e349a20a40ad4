"use client";
// Picks the record a statement line records, from the working years' records of the kinds its
// side allows; amounts that differ or far dates need an acknowledgement.
import { Check, Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { OverlaidDialog, OverlaidDialogContent } from "@/components/ui/overlaid-dialog";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { formatDisplayDate } from "@/lib/reconciliation/dates";
import {
  buildCandidates,
  candidateKindsFor,
  checkManualMatch,
  statementAmount,
  visibleCandidates,
  type CandidateList,
  type MatchCandidate,
} from "@/lib/reconciliation/matching";
import { kindCode } from "@/lib/reconciliation/status";
import type { EntityType, ReconciliationRow } from "@/lib/reconciliation/types";
import * as ServerApi from "@/lib/server-api";
import { cn } from "@/lib/utils";

import { confirmedToast } from "./confirm-toast";

const LOADERS: Record<EntityType, (year: number) => Promise<unknown[]>> = {
  BANK_PAYMENT: (y) => ServerApi.getBankPayments(y),
  BANK_RECEIPT: (y) => ServerApi.getBankReceipts(y),
  BANK_DEPOSIT: (y) => ServerApi.getBankDailyDeposits(y),
};

export interface ManualMatchDialogProps {
  row: ReconciliationRow | null;
  years: readonly number[];
  linkedIds: ReadonlySet<string>;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onMatched: () => void;
}

function useCandidates(row: ReconciliationRow | null, open: boolean, years: readonly number[], linkedIds: ReadonlySet<string>) {
  const [lists, setLists] = useState<CandidateList[]>([]);
  const [loading, setLoading] = useState(false);
  const tag = useRef(0);
  const kinds = useMemo(() => (row ? candidateKindsFor(row.statement.txnType) : []), [row]);
  const lineId = row?.statement.id;
  // Bumped to read the open dialog's candidates again.
  const [reads, setReads] = useState(0);
  useReadAgain("manual-match", open && lineId !== undefined ? () => setReads((n) => n + 1) : null);
  const readsDrawn = useRef(reads);
  useEffect(() => {
    const mine = ++tag.current;
    if (!open || lineId === undefined) return;
    // A read again keeps the list shown until its answer replaces it.
    if (readsDrawn.current === reads) setLoading(true);
    readsDrawn.current = reads;
    const asks = kinds.flatMap((kind) => years.map((year) => LOADERS[kind](year).then((records) => ({ kind, year, records: records as Record<string, unknown>[] }))));
    Promise.all(asks)
      .then((got) => mine === tag.current && setLists(got))
      .catch((err) => {
        if (mine !== tag.current) return;
        logWriteError("[Reco] Candidate load failed:", err);
        toastWriteError(err);
      })
      .finally(() => mine === tag.current && setLoading(false));
    // The years' text stands for the list.
  }, [open, lineId, kinds, years.join(","), reads]); // eslint-disable-line react-hooks/exhaustive-deps
  const candidates = useMemo(() => buildCandidates(lists, kinds, linkedIds), [lists, kinds, linkedIds]);
  return { kinds, candidates, loading: loading && open };
}

export function ManualMatchDialog({ row, years, linkedIds, open, onOpenChange, onMatched }: ManualMatchDialogProps) {
  const { kinds, candidates, loading } = useCandidates(row, open, years, linkedIds);
  const [search, setSearch] = useState("");
  const [showReconciled, setShowReconciled] = useState(false);
  const [selected, setSelected] = useState<MatchCandidate | null>(null);
  const [ack, setAck] = useState(false);
  const [running, setRunning] = useState(false);
  const lineId = row?.statement.id;
  useEffect(() => {
    if (!open) return;
    setSelected(null);
    setAck(false);
    setSearch("");
  }, [open, lineId]);

  // The chosen record as read now: one changed meanwhile is shown (and matched) as it is stored;
  // one no longer offered is let go, and the user told.
  useEffect(() => {
    if (!selected) return;
    const now = candidates.find((c) => c.entityType === selected.entityType && String(c.id) === String(selected.id));
    if (now === selected) return;
    if (now && JSON.stringify(now) === JSON.stringify(selected)) return setSelected(now);
    setSelected(now ?? null);
    setAck(false);
    toast.info(now ? "The chosen record was changed meanwhile: it is shown as it is stored now." : "The chosen record is no longer offered: it was changed or removed meanwhile.");
  }, [candidates]); // eslint-disable-line react-hooks/exhaustive-deps

  const shown = useMemo(() => (row ? visibleCandidates(candidates, search, showReconciled) : []), [row, candidates, search, showReconciled]);
  const stmtAmount = row ? statementAmount(row) : null;
  const check = selected
    ? checkManualMatch({
        stmtAmount,
        entryAmount: selected.amount,
        stmtDate: typeof row?.statement.valueDate === "string" ? row.statement.valueDate : null,
        entryDate: selected.date,
        entryLinked: selected.linked,
        entryReconciled: selected.reconciled,
      })
    : null;
  const canConfirm = !!row && !!selected && !!check && !check.blocked && (check.warnings.length === 0 || ack) && !running;

  const confirm = async () => {
    if (!row || !selected || !canConfirm) return;
    setRunning(true);
    try {
      const res = await ServerApi.confirmReconciliation([{ statementId: String(row.statement.id), entityType: selected.entityType, entityId: selected.id, matchType: "MANUAL" }]);
      confirmedToast("Manually reconciled", res.batchId, res.confirmed);
      onMatched();
      onOpenChange(false);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setRunning(false);
    }
  };

  const title = row ? `Match manually · ${formatDisplayDate(row.statement.valueDate)} · ${stmtAmount === null ? "" : stmtAmount.toFixed(2)}` : "Match manually";
  return (
    <OverlaidDialog open={open} onOpenChange={onOpenChange}>
      <OverlaidDialogContent data-slot="manual-match" className="flex max-h-[85vh] flex-col sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>
            {row?.statement.description ?? ""} — showing {kinds.map(kindCode).join(" + ")} only.
          </DialogDescription>
        </DialogHeader>
        <div className="flex items-center gap-3">
          <Input value={search} onChange={(e) => setSearch(e.target.value)} placeholder="Search party, cheque, ref, amount…" className="h-8" />
          <label className="flex shrink-0 items-center gap-1.5 text-sm">
            <Checkbox checked={showReconciled} onCheckedChange={(v) => setShowReconciled(v === true)} /> Show reconciled
          </label>
        </div>
        <CandidateTable loading={loading} shown={shown} selected={selected} onSelect={(c) => (setSelected(c), setAck(false))} />
        {check?.blocked && <p className="text-sm text-red-600">{check.blocked}</p>}
        {check && !check.blocked && check.warnings.length > 0 && (
          <div className="space-y-1 rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-900 dark:bg-amber-950/40 dark:text-amber-200">
            {check.warnings.map((w) => (
              <p key={w}>⚠ {w}</p>
            ))}
            <label className="flex items-center gap-1.5 font-medium">
              <Checkbox checked={ack} onCheckedChange={(v) => setAck(v === true)} /> I understand — confirm anyway
            </label>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={!canConfirm} onClick={() => void confirm()}>
            {running && <Loader2 className="animate-spin" />}
            Confirm match
          </Button>
        </DialogFooter>
      </OverlaidDialogContent>
    </OverlaidDialog>
  );
}

// Only the first rows of a long list are drawn; the search narrows it. A new list shows its first
// screen at once and the rest of those rows after that frame is painted.
const DRAWN = 300;
const FIRST_SCREEN = 30;

function useDrawnCount(shown: MatchCandidate[]) {
  const [full, setFull] = useState<MatchCandidate[] | null>(null);
  useEffect(() => {
    if (shown.length <= FIRST_SCREEN) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => (timer = setTimeout(() => setFull(shown), 0)));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [shown]);
  return full === shown ? DRAWN : FIRST_SCREEN;
}

function CandidateTable({ loading, shown, selected, onSelect }: { loading: boolean; shown: MatchCandidate[]; selected: MatchCandidate | null; onSelect: (c: MatchCandidate) => void }) {
  const drawn = useDrawnCount(shown);
  if (loading)
    return (
      <p className="text-muted-foreground flex items-center py-6 text-sm">
        <Loader2 className="size-4 animate-spin" /> Loading entries…
      </p>
    );
  if (shown.length === 0) return <p className="text-muted-foreground py-6 text-center text-sm">No entries found.</p>;
  const isSel = (c: MatchCandidate) => selected?.entityType === c.entityType && selected.id === c.id;
  return (
    <div className="min-h-0 flex-1 overflow-auto rounded-md border">
      <table className="w-full text-sm">
        <thead className="bg-muted/50 sticky top-0 text-left text-xs">
          <tr>
            <th className="w-6" />
            <th className="px-2 py-1">Type</th>
            <th className="px-2 py-1">SL</th>
            <th className="px-2 py-1">Party</th>
            <th className="px-2 py-1">Chq</th>
            <th className="px-2 py-1">Date</th>
            <th className="px-2 py-1 text-right">Amount</th>
            <th className="w-16" />
          </tr>
        </thead>
        <tbody>
          {shown.slice(0, drawn).map((c) => (
            <tr
              key={`${c.entityType}:${c.id}`}
              data-slot="candidate"
              aria-selected={isSel(c)}
              onClick={() => onSelect(c)}
              className={cn("hover:bg-muted/40 cursor-pointer border-t", isSel(c) && "bg-primary/10")}
            >
              <td className="px-1 text-center">{isSel(c) && <Check className="size-4" />}</td>
              <td className="px-2 py-1 font-semibold">{kindCode(c.entityType)}</td>
              <td className="px-2 py-1">{c.slNo}</td>
              <td className="max-w-[220px] truncate px-2 py-1" title={c.party}>
                {c.party}
              </td>
              <td className="px-2 py-1">{c.chequeNo}</td>
              <td className="px-2 py-1">{formatDisplayDate(c.date)}</td>
              <td className="px-2 py-1 text-right tabular-nums">{c.amount === null ? "" : c.amount.toFixed(2)}</td>
              <td className="px-2 py-1">
                {(c.linked || c.reconciled) && <span className="bg-muted rounded px-1.5 py-0.5 text-xs">reco&apos;d</span>}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {shown.length > DRAWN && <p className="text-muted-foreground px-2 py-1 text-xs">First {DRAWN} of {shown.length} entries — search to narrow.</p>}
    </div>
  );
}
