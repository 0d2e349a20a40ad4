"use client";

import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import {
  bankRowsOf,
  cleanBankRows,
  joinList,
  tallySettingsToSave,
  type BankRow,
  type TallyTexts,
} from "@/lib/admin/tally-settings";
import { toastWriteError } from "@/components/ui/write-toast";
import type { TallySettings, TallySyncStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

import { useRead } from "../use-read";

const textsOf = (s: TallySettings): TallyTexts => ({
  paymentGroups: joinList(s.paymentGroups),
  receiptGroups: joinList(s.receiptGroups),
  extraLedgers: joinList(s.extraLedgers),
});

// The Tally card's state: the received settings edited in place, the three list texts, the bank
// rows, the sync status and one busy flag per action. Nothing is saved before the settings are read.
export function useTallySettings() {
  const [settings, setSettings] = useState<TallySettings | null>(null);
  const [texts, setTexts] = useState<TallyTexts>({ paymentGroups: "", receiptGroups: "", extraLedgers: "" });
  const [rows, setRows] = useState<BankRow[]>([]);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [sync, setSync] = useState<TallySyncStatus | null>(null);
  const alive = useRef(true);

  const show = (s: TallySettings) => {
    setSettings(s);
    setTexts(textsOf(s));
    setRows(bankRowsOf(s.bankNames));
  };

  const read = useRead(async (current) => {
    const [s, status] = await Promise.all([ServerApi.getTallySettings(), ServerApi.getTallySyncStatus()]);
    if (!current()) return;
    show(s);
    setSync(status);
  }, "Failed to load Tally settings:");

  useEffect(() => {
    alive.current = true;
    const refresh = () => {
      ServerApi.getTallySyncStatus()
        .then((status) => alive.current && setSync(status))
        .catch(() => {});
    };
    window.addEventListener(EVENTS.TALLY_SYNC_DONE, refresh);
    return () => {
      alive.current = false;
      window.removeEventListener(EVENTS.TALLY_SYNC_DONE, refresh);
    };
  }, []);

  const edit = (patch: Partial<TallySettings>) => setSettings((s) => (s ? { ...s, ...patch } : s));

  const save = async () => {
    if (!read.ready || !settings) return;
    const out = tallySettingsToSave(settings, texts, rows);
    if ("error" in out) {
      toast.error(out.error);
      return;
    }
    setSaving(true);
    try {
      await ServerApi.saveTallySettings(out.settings);
      show({ ...out.settings, bankNames: cleanBankRows(rows) });
      toast.success("Tally settings saved");
    } catch (err) {
      toastWriteError(err);
    } finally {
      setSaving(false);
    }
  };

  const test = async () => {
    setTesting(true);
    try {
      const r = await ServerApi.testTallyConnection();
      if (r.reachable && r.companyMatches) toast.success(r.message);
      else toast.error(r.message);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setTesting(false);
    }
  };

  const startSync = async () => {
    setSyncing(true);
    try {
      const status = await ServerApi.startTallyLedgerSync();
      setSync(status);
      if (status.status === "OK") toast.success(`Synced ${status.ledgerCount ?? 0} ledgers`);
      else if (status.error) toast.error(status.error);
    } catch (err) {
      toastWriteError(err);
    } finally {
      setSyncing(false);
    }
  };

  return {
    settings, edit, texts, setTexts, rows, setRows,
    read,
    saving, save, testing, test, syncing, startSync, sync,
  };
}
