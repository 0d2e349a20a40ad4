"use client";

import { useCallback, useEffect, useState } from "react";
import { toast } from "sonner";

import {
  DATE_FORMAT_KEY,
  DEFAULT_DATE_FORMAT,
  DEFAULT_SALES_CASH_DAYS,
  parseSalesCashDays,
  SALES_CASH_KEY,
  SALES_CASH_RANGE_MESSAGE,
} from "@/lib/admin/general-settings";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { useWriteSettled } from "@/lib/use-write-settled";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import * as ServerApi from "@/lib/server-api";
import { changedBy } from "@/lib/server-api";
import { CLIENT_ID } from "@/lib/ws-client";

import { useReadAgain } from "@/lib/writes/read-again";

import { requestOf, useEditedForm } from "../use-edited-form";
import { useRead } from "../use-read";

type General = { [SALES_CASH_KEY]: string; [DATE_FORMAT_KEY]: string };
const DEFAULTS: General = { [SALES_CASH_KEY]: DEFAULT_SALES_CASH_DAYS, [DATE_FORMAT_KEY]: DEFAULT_DATE_FORMAT };
const LABELS: Record<string, string> = { [SALES_CASH_KEY]: "Maximum Days Difference", [DATE_FORMAT_KEY]: "Date Format" };
const labelOf = (key: string) => LABELS[key] ?? key;

async function readSetting(key: keyof General): Promise<Partial<General>> {
  const answer = await ServerApi.getAppSetting(key);
  return typeof answer?.value === "string" && answer.value !== "" ? { [key]: answer.value } : {};
}
const readBoth = async (): Promise<Partial<General>> => {
  const [days, format] = await Promise.all([readSetting(SALES_CASH_KEY), readSetting(DATE_FORMAT_KEY)]);
  return { ...days, ...format };
};

// The sales-cash limit and the date format, each read on its own and each saved under its own
// key. "Save Settings" stays off until both have been read; it reads both again and sends only the
// values this administrator changed, held once with the note where another administrator saved the
// same key meanwhile (a push may come late or not at all). Another administrator's saved value
// (pushed as a setting change) is read again and shown where this one has not changed it.
// The user's other window's saves of these settings, each under its key, as this form's values.
const OWN_WRITES = {
  things: () => [`setting:${SALES_CASH_KEY}`, `setting:${DATE_FORMAT_KEY}`],
  formOf: (params: unknown): Partial<General> | null => {
    const key = (params as { key?: unknown } | null)?.key;
    const value = requestOf(params)?.value;
    return (key === SALES_CASH_KEY || key === DATE_FORMAT_KEY) && typeof value === "string" ? { [key]: value } : null;
  },
};

export function useGeneralSettings() {
  const form = useEditedForm<General>("generalSettings", DEFAULTS, labelOf, OWN_WRITES);
  const [saving, setSaving] = useState(false);
  const { take, reading } = form;

  const readOne = (key: keyof General) => async (current: () => boolean) => {
    const stored = await readSetting(key);
    if (current()) take(stored);
  };
  const daysRead = useRead(readOne(SALES_CASH_KEY), "Failed to load settings:");
  const formatRead = useRead(readOne(DATE_FORMAT_KEY), "Failed to load settings:");
  const ready = daysRead.ready && formatRead.ready;

  // Followed from the start: a value pushed after its own read was answered, while the other is
  // still out, is newer than that read.
  useEffect(() => {
    let alive = true;
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      if (d?.client_id === CLIENT_ID || (d?.key !== SALES_CASH_KEY && d?.key !== DATE_FORMAT_KEY)) return;
      const by = () => changedBy(d.client_id);
      const mark = reading();
      readSetting(d.key)
        .then((stored) => alive && take(stored, by, mark))
        .catch((err) => AppLogger.error("Failed to load settings:", err));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => {
      alive = false;
      window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    };
  }, [take, reading]);
  // A save of this page's whose answer did not come, settled done (late, or after a later save):
  // the value is this user's own, never another administrator's; the read that follows shows it.
  const { own } = form;
  useWriteSettled(["save_app_setting"], ({ params, settlement }) => {
    const { key, request } = params as { key: string; request: { value: unknown } };
    if (settlement.kind === "done" && (key === SALES_CASH_KEY || key === DATE_FORMAT_KEY)) own({ [key]: request.value } as Partial<General>);
  });
  // After a reconnection or a save whose answer did not come: each value read again as on a push,
  // or its read retried.
  useReadAgain("general-settings", () => {
    for (const [key, read] of [[SALES_CASH_KEY, daysRead], [DATE_FORMAT_KEY, formatRead]] as const)
      if (!read.ready) read.retry();
      else readSetting(key).then(take, (err) => AppLogger.error("Failed to load settings:", err));
  });

  const save = async () => {
    if (!ready) return;
    const values = form.values;
    const n = parseSalesCashDays(values[SALES_CASH_KEY]);
    if (n === null) {
      toast.error(SALES_CASH_RANGE_MESSAGE);
      return;
    }
    setSaving(true);
    try {
      const done = await form.submit({
        read: readBoth,
        send: async (fresh, changed) => {
          const sent: Partial<General> = {};
          for (const key of changed) sent[key] = key === SALES_CASH_KEY ? String(parseSalesCashDays(fresh[key]) ?? n) : fresh[key];
          await Promise.all(Object.entries(sent).map(([key, value]) => ServerApi.saveAppSetting(key, value)));
          return { result: null, stored: { ...fresh, ...sent } };
        },
      });
      if (done.kind === "sent") toast.success("Settings saved successfully");
    } catch (err) {
      logWriteError("Failed to save settings:", err);
      toastWriteError(err);
    } finally {
      setSaving(false);
    }
  };

  const { edit } = form;
  const setDays = useCallback((days: string) => edit({ [SALES_CASH_KEY]: days }), [edit]);
  const setDateFormat = useCallback((pattern: string) => edit({ [DATE_FORMAT_KEY]: pattern }), [edit]);
  const clashOf = (key: string) => form.clashes.filter((c) => c.field === key);

  // The page waits for both first answers, whatever they were.
  const loading = daysRead.first || formatRead.first;
  return {
    days: form.values[SALES_CASH_KEY],
    setDays,
    dateFormat: form.values[DATE_FORMAT_KEY],
    setDateFormat,
    daysField: form.fieldProps(SALES_CASH_KEY),
    formatField: form.fieldProps(DATE_FORMAT_KEY),
    daysClashes: clashOf(SALES_CASH_KEY),
    formatClashes: clashOf(DATE_FORMAT_KEY),
    loading, daysRead, formatRead, ready, saving, save,
  };
}
