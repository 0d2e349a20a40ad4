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
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

type Key = typeof SALES_CASH_KEY | typeof DATE_FORMAT_KEY;

// The sales-cash limit and the date format. Each load is applied on its own; while either has
// failed, saving is off, so the defaults shown in its place are never written over the stored value.
export function useGeneralSettings() {
  const [days, setDays] = useState(DEFAULT_SALES_CASH_DAYS);
  const [dateFormat, setDateFormat] = useState<string>(DEFAULT_DATE_FORMAT);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState<Partial<Record<Key, string>>>({});
  const [saving, setSaving] = useState(false);

  const loadOne = useCallback(async (key: Key, apply: (v: string) => void) => {
    try {
      const answer = await ServerApi.getAppSetting(key);
      if (typeof answer?.value === "string" && answer.value !== "") apply(answer.value);
      setFailed((f) => {
        const { [key]: _gone, ...rest } = f;
        return rest;
      });
    } catch (err) {
      AppLogger.error("Failed to load settings:", err);
      setFailed((f) => ({ ...f, [key]: ServerApi.formatError(err) }));
    }
  }, []);

  const load = useCallback(
    async (keys: Key[]) => {
      const loads = keys.map((k) => loadOne(k, k === SALES_CASH_KEY ? setDays : setDateFormat));
      await Promise.all(loads);
    },
    [loadOne],
  );

  useEffect(() => {
    void load([SALES_CASH_KEY, DATE_FORMAT_KEY]).finally(() => setLoading(false));
  }, [load]);

  const retry = () => void load(Object.keys(failed) as Key[]);

  const save = async () => {
    if (Object.keys(failed).length > 0) return;
    const n = parseSalesCashDays(days);
    if (n === null) {
      toast.error(SALES_CASH_RANGE_MESSAGE);
      return;
    }
    setSaving(true);
    try {
      await Promise.all([
        ServerApi.saveAppSetting(SALES_CASH_KEY, String(n)),
        ServerApi.saveAppSetting(DATE_FORMAT_KEY, dateFormat),
      ]);
      toast.success("Settings saved successfully");
    } catch (err) {
      AppLogger.error("Failed to save settings:", err);
      toast.error(ServerApi.formatError(err));
    } finally {
      setSaving(false);
    }
  };

  const loadError = Object.values(failed)[0] ?? null;
  return { days, setDays, dateFormat, setDateFormat, loading, loadError, retry, saving, save };
}
