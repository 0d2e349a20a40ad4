"use client";

// The record behind an already-matched line, fetched when its link is clicked.
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import { matchedStatement, matchTypeLabel } from "@/lib/reconciliation/auto-add";
import * as ServerApi from "@/lib/server-api";
import type { AutoAddSkippedLine } from "@/lib/server-api";

import { RecordDetailDialog } from "../record-detail-dialog";

export function useMatchedEntry() {
  const [line, setLine] = useState<AutoAddSkippedLine | null>(null);
  const [record, setRecord] = useState<Record<string, unknown> | null>(null);
  const [loading, setLoading] = useState(false);
  const tag = useRef(0);

  const close = useCallback(() => {
    tag.current++;
    setLine(null);
    setRecord(null);
    setLoading(false);
  }, []);

  const openLine = useCallback((l: AutoAddSkippedLine) => {
    const t = ++tag.current;
    setLine(l);
    setRecord(null);
    setLoading(true);
    ServerApi.getRecoEntry(String(l.linkEntityType ?? ""), String(l.linkEntityId ?? ""))
      .then((r) => {
        if (t === tag.current) setRecord(r as unknown as Record<string, unknown>);
      })
      .catch((err) => {
        if (t !== tag.current) return;
        AppLogger.error("[AutoAdd] Matched entry failed:", err);
        toast.error("Could not load matched entry", { description: ServerApi.formatError(err) });
        setLine(null);
      })
      .finally(() => {
        if (t === tag.current) setLoading(false);
      });
  }, []);

  return { line, record, loading, openLine, close };
}

export function MatchedEntryDialog({ entry }: { entry: ReturnType<typeof useMatchedEntry> }) {
  const { line, record, loading, close } = entry;
  return (
    <RecordDetailDialog
      open={line !== null}
      onOpenChange={(o) => !o && close()}
      record={record}
      statement={line ? matchedStatement(line) : null}
      meta={line ? [{ label: "Match", value: matchTypeLabel(line.linkMatchType) }] : []}
      entityType={line?.linkEntityType ?? undefined}
      entityId={line?.linkEntityId === null || line?.linkEntityId === undefined ? undefined : String(line.linkEntityId)}
      description="Matched in bank reconciliation"
      loading={loading}
    />
  );
}
