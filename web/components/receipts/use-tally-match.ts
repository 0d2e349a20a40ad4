"use client";
// The state of the Tally match review: the preview fetched at each opening, the selection, the
// tab, filter and sort of the matched receipts, and the confirm.
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { toastWriteError } from "@/lib/writes/write-toast";
import * as ServerApi from "@/lib/server-api";
import {
  allSelected,
  confirmRows,
  matchTypes,
  selectedTotal,
  summariseConfirm,
  toggleVisible,
  visibleMatches,
  type MatchPreview,
  type MatchSort,
} from "@/lib/tally";

const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === "object" && e && "message" in e ? String((e as { message: unknown }).message) : String(e));

export interface TallyMatchOptions {
  open: boolean;
  onOpenChange(open: boolean): void;
  year: number;
  onApplied(rows: Record<string, unknown>[]): void;
}

export function useTallyMatch({ open, onOpenChange, year, onApplied }: TallyMatchOptions) {
  const [preview, setPreview] = useState<MatchPreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [applying, setApplying] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [tab, setTab] = useState("matched");
  const [filter, setFilter] = useState("all");
  const [sort, setSort] = useState<MatchSort>("slNo");
  const load = useRef(0);

  useEffect(() => {
    if (!open) {
      load.current += 1;
      return;
    }
    const tag = ++load.current;
    setPreview(null);
    setSelected(new Set());
    setTab("matched");
    setFilter("all");
    setSort("slNo");
    setLoading(true);
    ServerApi.previewTallyMatch(year).then(
      (answer) => {
        // An answer for a closed dialog or an earlier opening is dropped.
        if (tag !== load.current) return;
        const p = answer as unknown as MatchPreview;
        const clean: MatchPreview = { matched: p.matched ?? [], notFound: p.notFound ?? [], skipped: p.skipped ?? [], warnings: p.warnings ?? [] };
        setPreview(clean);
        setSelected(new Set(clean.matched.map((m) => String(m.receipt.id))));
        setLoading(false);
      },
      (error) => {
        if (tag !== load.current) return;
        setLoading(false);
        toast.error("Could not check receipts with Tally", { description: errorText(error) });
        onOpenChange(false);
      },
    );
  }, [open, year]); // eslint-disable-line react-hooks/exhaustive-deps

  const matched = useMemo(() => preview?.matched ?? [], [preview]);
  const visible = useMemo(() => visibleMatches(matched, filter, sort), [matched, filter, sort]);
  const types = useMemo(() => matchTypes(matched), [matched]);
  const sel = selectedTotal(matched, selected);
  const matchedTotal = matched.reduce((s, m) => s + (typeof m.receipt.amount === "number" ? m.receipt.amount : 0), 0);
  const everyVisible = allSelected(selected, visible);

  const toggle = (id: string) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const toggleAllVisible = () => setSelected((prev) => toggleVisible(prev, visible));

  const confirm = async () => {
    if (sel.count === 0 || applying) return;
    setApplying(true);
    try {
      const answer = await ServerApi.confirmTallyMatch({ year, rows: confirmRows(matched, selected) });
      const summary = summariseConfirm(answer.results ?? []);
      const options = summary.reason ? { description: summary.reason } : undefined;
      if (summary.kind === "error") toast.error(summary.text, options);
      else if (summary.kind === "warning") toast.warning(summary.text, options);
      else toast.success(summary.text, options);
      onApplied((answer.updatedRows ?? []) as unknown as Record<string, unknown>[]);
      onOpenChange(false);
    } catch (error) {
      toastWriteError(error, "Could not apply Tally matches");
    } finally {
      setApplying(false);
    }
  };

  return {
    preview,
    loading,
    applying,
    selected,
    tab,
    setTab,
    filter,
    setFilter,
    sort,
    setSort,
    matched,
    visible,
    types,
    sel,
    matchedTotal,
    everyVisible,
    toggle,
    toggleAllVisible,
    confirm,
  };
}
