"use client";

// The auto add dialog's data: the preview loaded anew on every opening (an answer for an earlier
// opening is dropped), the working state over it, and the confirm.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { logWriteError, toastWriteError, writeToastId } from "@/lib/writes/write-toast";
import { isWriteUnknown, settleByRead, type WriteUnknownError } from "@/lib/server-api";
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
  // A confirm whose answer did not come: Add stays off until it is settled, whether or not the
  // dialog was closed meanwhile.
  const [unanswered, setUnanswered] = useState<WriteUnknownError | null>(null);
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
    const request = autoAddRequest(preview, state);
    setSaving(true);
    try {
      const result = await ServerApi.confirmAutoAdd(request);
      if (t !== tag.current) return;
      toast.success(addedMessage(result.added.length, typeof result.matched === "number" ? result.matched : 0));
      callbacks.current.onAdded?.();
      callbacks.current.onOpenChange(false);
    } catch (err) {
      logWriteError("[AutoAdd] Confirm failed:", err);
      toastWriteError(err, "Could not add entries", { absent: "entries", ownDone: true });
      if (isWriteUnknown(err)) void settleConfirm(err, preview, request.adds.map((a) => String(a.statementId)));
    } finally {
      if (t === tag.current) setSaving(false);
    }
  }, [preview, state, saving]);

  // A preview read once the server can no longer be adding tells: a line sent without a record
  // that now has one (or is matched) was added.
  const settleConfirm = async (err: WriteUnknownError, before: AutoAddPreview, sent: string[]) => {
    setUnanswered(err);
    const ended = await settleByRead(err, async () => addedSince(before, await ServerApi.previewAutoAdd(entityType, year), sent));
    setUnanswered(null);
    if (ended.kind === "done") {
      const result = ended.result as { added?: unknown[]; matched?: unknown } | undefined;
      toast.success(Array.isArray(result?.added) ? addedMessage(result.added.length, typeof result.matched === "number" ? result.matched : 0) : "The entries were added", { id: writeToastId(err.key) });
      callbacks.current.onAdded?.();
      callbacks.current.onOpenChange(false);
    }
  };

  return { preview, state, setState, loading, saving, unanswered, tab, setTab, filter, setFilter, lists, totals, confirm };
}

// Whether a confirm was carried out, from the previews before and after it: a sent line that had
// no record now has one, or is matched.
export function addedSince(before: AutoAddPreview, after: AutoAddPreview, sent: readonly string[]): boolean {
  const hinted = (p: AutoAddPreview) => new Set([...p.add, ...p.ignored].filter((l) => l.matchHint).map((l) => String(l.statementId)));
  const had = hinted(before);
  const has = hinted(after);
  const matched = new Set(after.skipped.map((l) => String(l.statementId)));
  const fresh = sent.filter((id) => !had.has(id));
  return fresh.length === 0 || fresh.some((id) => has.has(id) || matched.has(id));
}
