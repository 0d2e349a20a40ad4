"use client";

import { useState } from "react";
import { toast } from "sonner";

import {
  DATE_FORMAT_KEY,
  DEFAULT_DATE_FORMAT,
  DEFAULT_SALES_CASH_DAYS,
  parseSalesCashDays,
  SALES_CASH_KEY,
  SALES_CASH_RANGE_MESSAGE,
} from "@/lib/admin/general-settings";
import { toastWriteError } from "@/components/ui/write-toast";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

import { useRead } from "../use-read";

// The sales-cash limit and the date format, each read on its own. "Save Settings" writes both, so
// it stays off until both have been read: a value not read is never written over the stored one.
export function useGeneralSettings() {
  const [days, setDays] = useState(DEFAULT_SALES_CASH_DAYS);
  const [dateFormat, setDateFormat] = useState<string>(DEFAULT_DATE_FORMAT);
  const [saving, setSaving] = useState(false);

  const readOne = (key: string, apply: (v: string) => void) => async (current: () => boolean) => {
    const answer = await ServerApi.getAppSetting(key);
    if (current() && typeof answer?.value === "string" && answer.value !== "") apply(answer.value);
  };
  const daysRead = useRead(readOne(SALES_CASH_KEY, setDays), "Failed to load settings:");
  const formatRead = useRead(readOne(DATE_FORMAT_KEY, setDateFormat), "Failed to load settings:");
  const ready = daysRead.ready && formatRead.ready;

  const save = async () => {
    if (!ready) return;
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
      toastWriteError(err);
    } finally {
      setSaving(false);
    }
  };

  // The page waits for both first answers, whatever they were.
  const loading = daysRead.first || formatRead.first;
  return { days, setDays, dateFormat, setDateFormat, loading, daysRead, formatRead, ready, saving, save };
}
