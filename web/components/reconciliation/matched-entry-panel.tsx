"use client";
// The record a row is (or would be) matched with, fetched each time the panel opens.
import { useEffect, useState } from "react";

import { AppLogger } from "@/lib/logger";
import { formatAmountDiff } from "@/lib/reconciliation/matching";
import { kindLabel } from "@/lib/reconciliation/status";
import type { MatchProposal, ReconciliationRow } from "@/lib/reconciliation/types";
import * as ServerApi from "@/lib/server-api";

import { RecordDetailDialog, type MetaRow } from "./record-detail-dialog";
import { WhyItMatchedGrid } from "./why-it-matched-grid";

const MATCH_NAMES: Record<string, string> = { AUTO_CHEQUE: "Auto · cheque", AUTO_TRANSFER: "Auto · transfer" };

export interface MatchedEntryPanelProps {
  row: ReconciliationRow | null;
  match?: Partial<MatchProposal>;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  headline?: string;
  isPreview?: boolean;
}

export function MatchedEntryPanel({ row, match, open, onOpenChange, headline, isPreview }: MatchedEntryPanelProps) {
  const link = row?.link ?? null;
  const [record, setRecord] = useState<Record<string, unknown> | null>(null);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!open || !link) {
      setRecord(null);
      return;
    }
    let live = true;
    setLoading(true);
    setRecord(null);
    ServerApi.getRecoEntry(link.entityType, link.entityId)
      .then((r) => live && setRecord(r as unknown as Record<string, unknown>))
      .catch((err) => AppLogger.error("[Reco] Detail fetch failed:", err))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [open, link?.entityType, link?.entityId]); // eslint-disable-line react-hooks/exhaustive-deps

  const meta: MetaRow[] = [];
  if (link) {
    meta.push({ label: "Match", value: headline ?? MATCH_NAMES[link.matchType] ?? "Manual" });
    if (isPreview) meta.push({ label: "Status", value: <span className="text-amber-700 dark:text-amber-400">Preview — nothing written yet</span> });
    if (!match) {
      meta.push({ label: "Amount Δ", value: formatAmountDiff(Number(link.amountDiff) || 0) });
      if (link.dateDiffDays > 0) meta.push({ label: "Date Δ", value: `${link.dateDiffDays} days` });
      if (link.bankRef) meta.push({ label: "Bank ref", value: link.bankRef });
    }
  }
  return (
    <RecordDetailDialog
      open={open}
      onOpenChange={onOpenChange}
      record={record}
      statement={row?.statement ?? null}
      meta={meta}
      entityType={link?.entityType}
      entityId={link?.entityId}
      title={link ? `Matched ${kindLabel(link.entityType)}` : "Matched entry"}
      description={row?.statement.description ?? undefined}
      loading={loading}
    >
      {match && row?.statement && (
        <section className="space-y-1.5">
          <h3 className="text-sm font-semibold">Why it matched</h3>
          <WhyItMatchedGrid match={match} statement={row.statement} />
        </section>
      )}
    </RecordDetailDialog>
  );
}
