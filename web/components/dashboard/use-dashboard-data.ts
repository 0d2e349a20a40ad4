"use client";
// The year's payments, receipts and deposits, loaded together and kept current by DATA_CHANGED;
// an answer for an earlier year or load is dropped.
import { startTransition, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { applyDashboardChange, type DashboardLists } from "@/lib/dashboard/figures";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { formatError, getBankDailyDeposits, getBankPayments, getBankReceipts } from "@/lib/server-api";

export function useDashboardData(year: number): { lists: DashboardLists | null } {
  const [lists, setLists] = useState<DashboardLists | null>(null);
  const loads = useRef(0);

  useEffect(() => {
    const mine = ++loads.current;
    Promise.all([getBankPayments(year), getBankReceipts(year), getBankDailyDeposits(year)]).then(
      ([payments, receipts, deposits]) => {
        if (mine !== loads.current) return;
        setLists({ payments, receipts, deposits } as unknown as DashboardLists);
      },
      (err) => {
        if (mine !== loads.current) return;
        AppLogger.error("Failed to load dashboard data:", err);
        toast.error(formatError(err));
      },
    );
  }, [year]);

  useEffect(() => {
    const onChange = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      startTransition(() => setLists((prev) => (prev ? applyDashboardChange(prev, detail, year) : prev)));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [year]);

  return { lists };
}
