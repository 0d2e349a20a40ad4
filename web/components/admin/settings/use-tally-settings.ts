"use client";

import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { requestOf, useEditedForm, type Who } from "@/components/admin/use-edited-form";
import { useReadAgain } from "@/lib/writes/read-again";
import { toastWriteError } from "@/lib/writes/write-toast";
import { TALLY_FIELD_LABELS, tallyFormOf, tallyFormToSave, type TallyForm } from "@/lib/admin/tally-settings";
import type { TallySettings } from "@/lib/server-api";
import type { TallySyncStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { holdAnswer, takeAlong } from "@/lib/held-answer";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import * as ServerApi from "@/lib/server-api";
import { changedBy } from "@/lib/server-api";
import { CLIENT_ID } from "@/lib/ws-client";

import { useRead } from "../use-read";

const EMPTY: TallyForm = { paymentGroups: "", receiptGroups: "", extraLedgers: "", bankNames: [] };
const labelOf = (field: string) => TALLY_FIELD_LABELS[field] ?? field;
const readForm = async () => tallyFormOf(await ServerApi.getTallySettings());
// The user's other window's saves of the settings, as this form's values.
const OWN_WRITES = {
  things: () => ["tally-settings"],
  formOf: (params: unknown) => {
    const r = requestOf(params);
    return r && tallyFormOf(r as unknown as TallySettings);
  },
};
// Another window's save of the Tally settings, as pushed.
const isOthersSave = (detail: unknown) => {
  const d = detail as DataChangedDetail | null;
  return d?.key === "tally" && d.client_id !== CLIENT_ID;
};

// The Tally card's state: the settings as edited over their stored copy, the sync status and one
// busy flag per action. Nothing is saved before the settings are read. Another administrator's
// save (pushed as a Tally settings change) goes into the fields this one left alone, and a save
// sends the stored record read just before it with this administrator's changes over it (the
// command takes the whole record).
export function useTallySettings() {
  const form = useEditedForm<TallyForm>("tallySettings", EMPTY, labelOf, OWN_WRITES);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [sync, setSync] = useState<TallySyncStatus | null>(null);
  const alive = useRef(true);
  const pushRead = useRef(0);
  const { take, reading } = form;

  const read = useRead(async (current) => {
    // The settings wait for the sync status: another window's save pushed meanwhile has them read
    // again, and that newer read, not this one, fills the form.
    const held = holdAnswer(readForm().then((form) => ({ form, readAgain: false })), (s, d) => (isOthersSave(d) ? { ...s, readAgain: true } : s));
    const [s, status] = await takeAlong(held, ServerApi.getTallySyncStatus());
    if (!current()) return;
    if (!s.readAgain) take(s.form);
    setSync(status);
  }, "Failed to load Tally settings:");
  const ready = read.ready;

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

  // Another window's change of the Tally settings: read them again; only the newest read answers.
  const readAgain = (by?: Who) => {
    const ticket = ++pushRead.current;
    const mark = reading();
    readForm()
      .then((s) => alive.current && ticket === pushRead.current && take(s, by, mark))
      .catch(() => {});
  };
  // Followed from the start: a change pushed while the first read is still out (its settings
  // answered, the sync status not yet) is newer than that read.
  useEffect(() => {
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      if (isOthersSave(d)) readAgain(() => changedBy(d?.client_id));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [take]);

  // Saved while the connection was down: read again as on a push, or the first read retried.
  useReadAgain("tally-settings", () => (ready ? readAgain() : read.retry()));

  const save = async () => {
    if (!ready || saving) return;
    const first = tallyFormToSave(form.values);
    if ("error" in first) {
      toast.error(first.error);
      return;
    }
    setSaving(true);
    try {
      // A push's read that answers after this save went is the form's to place (it may be older).
      const done = await form.submit({
        read: readForm,
        send: async (merged) => {
          const out = tallyFormToSave(merged);
          if ("error" in out) throw new Error(out.error);
          await ServerApi.saveTallySettings(out.settings);
          return { result: null, stored: tallyFormOf(out.settings) };
        },
        // Their values back, over the settings as stored then, as any save of this user's.
        putBack: (theirs) => {
          form.edit(theirs);
          void saveNow.current();
        },
      });
      if (done.kind === "sent") toast.success("Tally settings saved");
    } catch (err) {
      toastWriteError(err);
    } finally {
      setSaving(false);
    }
  };

  const saveNow = useRef(save);
  saveNow.current = save;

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
    settings: form.values,
    edit: form.edit,
    field: form.fieldProps,
    clashes: form.clashes,
    read,
    saving, save, testing, test, syncing, startSync, sync,
  };
}
