"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useEditedForm, type Who } from "@/components/admin/use-edited-form";
import { useReadAgain } from "@/lib/writes/read-again";
import { toastWriteError } from "@/lib/writes/write-toast";
import { replaceMemory } from "@/lib/admin/master-data";
import type { FieldMemory, Id, TallySyncStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import * as ServerApi from "@/lib/server-api";

type ValueForm = { value: string };
const labelOf = () => "Value";
const sameId = (a: Id, b: Id) => String(a) === String(b);
const GONE = "This value was removed by another administrator";
class Gone extends Error {}

// The page's learned values with one saving flag per value and the one open editor; the sync
// status and its run. The values are read on first show, by Retry, on another window's change of
// one, and when an editor opens; each read goes into the open editor where its user has not typed
// (the editor is an edited form over the stored value), and a save reads them just before it.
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
  const edited = useEditedForm<ValueForm>("masterData", { value: "" }, labelOf);
  const { take, open, edit } = edited;
  const editingRef = useRef<Id | null>(null);
  editingRef.current = editing?.id ?? null;
  const listRead = useRef(0);

  // A read list: shown, and the edited value's stored copy taken into the editor; `by` names who
  // saved the change it was read for (another administrator or this user's other window).
  const taken = useCallback(
    (list: FieldMemory[], by?: Who) => {
      setMemories(list);
      const id = editingRef.current;
      if (id === null) return;
      const stored = list.find((m) => sameId(m.id, id));
      if (stored) take({ value: stored.value }, by);
      else {
        setEditing(null);
        toast.warning(GONE);
      }
    },
    [take],
  );

  // `intoEditor` false: the save's own read, which takes the stored copy in itself.
  const readList = useCallback(
    async (intoEditor = true, by?: Who) => {
      const ticket = ++listRead.current;
      const list = await ServerApi.getFieldMemories();
      if (live.current && ticket === listRead.current) {
        if (intoEditor) taken(list, by);
        else setMemories(list);
      }
      return list;
    },
    [taken],
  );

  // A quiet read, after a pushed change or when an editor opens.
  const refresh = useCallback((by?: Who) => {
    readList(true, by).catch((err) => AppLogger.error("Failed to load field memories:", err));
  }, [readList]);

  useEffect(() => {
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      // This window's own too: a write whose answer was lost, stored after the page read the
      // list, is told by its push alone.
      if (d?.type === "FieldMemory") refresh(() => ServerApi.changedBy(d.client_id));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [refresh]);

  const loadMemories = useCallback(async () => {
    setLoading(true);
    setLoadError(null);
    try {
      await readList();
      if (!live.current) return;
      setLoaded(true);
    } catch (err) {
      AppLogger.error("Failed to load field memories:", err);
      if (!live.current) return;
      toastWriteError(err);
      setLoadError(ServerApi.formatError(err));
    } finally {
      if (live.current) setLoading(false);
    }
  }, [readList]);

  const readSync = useCallback(() => {
    ServerApi.getTallySyncStatus()
      .then((s) => live.current && setSync(s))
      .catch((err) => AppLogger.error("Failed to load Tally sync status:", err));
  }, []);

  useEffect(() => {
    live.current = true;
    void loadMemories();
    readSync();
    return () => {
      live.current = false;
    };
  }, [loadMemories, readSync]);
  useReadAgain("master-data", () => {
    readSync();
    return loadMemories();
  });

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
    editingRef.current = m.id;
    open({ value: m.value });
    refresh();
  };
  const setEditText = useCallback((value: string) => edit({ value }), [edit]);
  const cancelEdit = () => setEditing(null);
  const isEditing = (m: FieldMemory, place: string) => editing !== null && editing.place === place && String(editing.id) === String(m.id);

  // Sends the value over the one stored now; another administrator's change of it meanwhile is
  // held once with the note.
  const saveEdit = async () => {
    const at = editing;
    if (at === null || edited.values.value.trim() === "") return;
    const id = at.id;
    flag(id, true);
    try {
      const done = await edited.submit({
        read: async () => {
          const stored = (await readList(false)).find((m) => sameId(m.id, id));
          if (!stored) {
            setEditing(null);
            toast.warning(GONE);
            throw new Gone(GONE);
          }
          return { value: stored.value };
        },
        send: async (fresh) => {
          const updated = await ServerApi.updateFieldMemory(id, fresh.value.trim());
          setMemories((list) => replaceMemory(list, updated));
          return { result: updated, stored: { value: updated.value } };
        },
      });
      if (done.kind === "held") return;
      setEditing((now) => (now === at ? null : now));
      if (done.kind === "sent") toast.success("Updated");
    } catch (err) {
      if (!(err instanceof Gone)) toastWriteError(err);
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

  return { memories, loading, loaded, loadError, retry: () => void loadMemories(), sync, syncing, saving, isEditing, editText: edited.values.value, setEditText, field: edited.fieldProps, clashes: edited.clashes, runSync, startEdit, cancelEdit, saveEdit, remove };
}

export type MasterData = ReturnType<typeof useMasterData>;
