"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useReconnectRefresh } from "@/components/frame/reconnect-refresh";
import { toastWriteError } from "@/components/ui/write-toast";
import { replaceMemory } from "@/lib/admin/master-data";
import type { FieldMemory, Id, TallySyncStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

// The page's learned values, loaded once per visit (again only by Retry after a failure), with
// one saving flag per value and the one open editor; the sync status and its run.
export function useMasterData() {
  const [memories, setMemories] = useState<FieldMemory[]>([]);
  const [loading, setLoading] = useState(true);
  // Null once the values are in; until then no ledger may say it has none.
  const [loadError, setLoadError] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  const live = useRef(true);
  const [sync, setSync] = useState<TallySyncStatus | null>(null);
  const [syncing, setSyncing] = useState(false);
  const [saving, setSaving] = useState<Record<string, boolean>>({});
  // A value shown under two ledgers of one name has an editor place in each; one is open.
  const [editing, setEditing] = useState<{ id: Id; place: string } | null>(null);
  const [editText, setEditText] = useState("");

  const loadMemories = useCallback(async () => {
    setLoading(true);
    setLoadError(null);
    try {
      const list = await ServerApi.getFieldMemories();
      if (!live.current) return;
      setMemories(list);
      setLoaded(true);
    } catch (err) {
      AppLogger.error("Failed to load field memories:", err);
      if (!live.current) return;
      toastWriteError(err);
      setLoadError(ServerApi.formatError(err));
    } finally {
      if (live.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void loadMemories();
    ServerApi.getTallySyncStatus()
      .then((s) => live.current && setSync(s))
      .catch((err) => AppLogger.error("Failed to load Tally sync status:", err));
    return () => {
      live.current = false;
    };
  }, [loadMemories]);
  useReconnectRefresh("master-data", loadMemories);

  const flag = (id: Id, on: boolean) => setSaving((s) => ({ ...s, [String(id)]: on }));

  const runSync = async () => {
    setSyncing(true);
    try {
      const status = await ServerApi.startTallyLedgerSync();
      setSync(status);
      window.dispatchEvent(new Event(EVENTS.TALLY_SYNC_DONE));
      if (status.status === "OK") toast.success(`Synced ${status.ledgerCount ?? 0} ledgers`);
      else if (status.error) toast.error(status.error);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setSyncing(false);
    }
  };

  const startEdit = (m: FieldMemory, place: string) => {
    setEditing({ id: m.id, place });
    setEditText(m.value);
  };
  const cancelEdit = () => setEditing(null);
  const isEditing = (m: FieldMemory, place: string) => editing !== null && editing.place === place && String(editing.id) === String(m.id);

  const saveEdit = async () => {
    const open = editing;
    const value = editText.trim();
    if (open === null || value === "") return;
    const id = open.id;
    flag(id, true);
    try {
      const updated = await ServerApi.updateFieldMemory(id, value);
      setMemories((list) => replaceMemory(list, updated));
      setEditing((now) => (now === open ? null : now));
      toast.success("Updated");
    } catch (err) {
      toastWriteError(err);
    } finally {
      flag(id, false);
    }
  };

  const remove = async (m: FieldMemory) => {
    flag(m.id, true);
    try {
      await ServerApi.deleteFieldMemory(m.id);
      setMemories((list) => list.filter((x) => String(x.id) !== String(m.id)));
      toast.success(`Removed "${m.value}"`);
    } catch (err) {
      toastWriteError(err);
    } finally {
      flag(m.id, false);
    }
  };

  return { memories, loading, loaded, loadError, retry: () => void loadMemories(), sync, syncing, saving, isEditing, editText, setEditText, runSync, startEdit, cancelEdit, saveEdit, remove };
}

export type MasterData = ReturnType<typeof useMasterData>;
