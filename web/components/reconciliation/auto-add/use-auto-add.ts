"use client";

// The auto add dialog's data: the preview loaded anew on every opening (an answer for an earlier
// opening is dropped), the working state over it, and the confirm.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import { addedMessage, autoAddRequest, autoAddTotals, initialAutoAdd, workingLists, type AutoAddState, type AutoAddTab } from "@/lib/reconciliation/auto-add";
import * as ServerApi from "@/lib/server-api";
import type { AutoAddPreview } from "@/lib/server-api";

const EMPTY_STATE: AutoAddState = { selected: new Set(), movedToIgnored: new Set(), movedToAdd: new Set(), edits: new Map() };
const NO_PREVIEW: AutoAddPreview = { add: [], ignored: [], skipped: [] };

export interface UseAutoAddOptions {
  open: boolean;
  entityType: string;
  year: number;
  onOpenChange: (open: boolean) => void;
  onAdded?: () => void;
}

export function useAutoAdd({ open, entityType, year, onOpenChange, onAdded }: UseAutoAddOptions) {
  const [preview, setPreview] = useState<AutoAddPreview | null>(null);
  const [state, setState] = useState<AutoAddState>(EMPTY_STATE);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [tab, setTab] = useState<AutoAddTab>("add");
  const [filter, setFilter] = useState("");
  const tag = useRef(0);
  const callbacks = useRef({ onOpenChange, onAdded });
  callbacks.current = { onOpenChange, onAdded };

  useEffect(() => {
    const t = ++tag.current;
    setPreview(null);
    setState(EMPTY_STATE);
    setTab("add");
    setFilter("");
    setSaving(false);
    if (!open) {
      setLoading(false);
      return;
    }
    setLoading(true);
    ServerApi.previewAutoAdd(entityType, year)
      .then((p) => {
        if (t !== tag.current) return;
        setPreview(p);
        setState(initialAutoAdd(p));
      })
      .catch((err) => {
        if (t !== tag.current) return;
        AppLogger.error("[AutoAdd] Preview failed:", err);
        toast.error("Could not load auto add preview", { description: ServerApi.formatError(err) });
        callbacks.current.onOpenChange(false);
      })
      .finally(() => {
        if (t === tag.current) setLoading(false);
      });
  }, [open, entityType, year]);

  const lists = useMemo(() => workingLists(preview ?? NO_PREVIEW, state), [preview, state]);
  const totals = useMemo(() => autoAddTotals(lists.add, state), [lists, state]);

  const confirm = useCallback(async () => {
    if (!preview || saving) return;
    const t = tag.current;
    setSaving(true);
    try {
      const result = await ServerApi.confirmAutoAdd(autoAddRequest(preview, state));
      if (t !== tag.current) return;
      toast.success(addedMessage(result.added.length, typeof result.matched === "number" ? result.matched : 0));
      callbacks.current.onAdded?.();
      callbacks.current.onOpenChange(false);
    } catch (err) {
      AppLogger.error("[AutoAdd] Confirm failed:", err);
      toast.error("Could not add entries", { description: ServerApi.formatError(err) });
    } finally {
      if (t === tag.current) setSaving(false);
    }
  }, [preview, state, saving]);

  return { preview, state, setState, loading, saving, tab, setTab, filter, setFilter, lists, totals, confirm };
}
