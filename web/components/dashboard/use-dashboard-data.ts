"use client";
// The year's payments, receipts and deposits, loaded together and kept current by DATA_CHANGED;
// an answer for an earlier year or load is dropped, and a refused load can be tried again. The
// lists are shown once the signed-in user is known too, as the columns are the ones they may see.
import { startTransition, useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { applyDashboardChange, applyListChange, type DashboardLists, type DashRecord, type ListName } from "@/lib/dashboard/figures";
import { holdAnswer, takeSettled } from "@/lib/held-answer";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { formatError, getBankDailyDeposits, getBankPayments, getBankReceipts, getCurrentUser, type User } from "@/lib/server-api";

export interface DashboardData {
  /** The working year's lists; null while they load or when their load was refused. */
  lists: DashboardLists | null;
  user: User | null;
  loadError: string | null;
  retry: () => void;
}

export function useDashboardData(year: number): DashboardData {
  // The lists with the year they are of: another year's are never shown under this one's title.
  const [loaded, setLoaded] = useState<{ year: number; lists: DashboardLists } | null>(null);
  const [user, setUser] = useState<User | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const loads = useRef(0);
  // Asked once; a user that could not be read leaves every column shown, as on the record pages.
  const userLoad = useRef<Promise<User | null> | null>(null);

  useEffect(() => {
    const mine = ++loads.current;
    // A refusal of another year's load is not this year's.
    setLoadError(null);
    userLoad.current ??= getCurrentUser().then(
      (u) => u ?? null,
      (err) => {
        AppLogger.error("Failed to load user:", err);
        return null;
      },
    );
    const signedIn = userLoad.current;
    // Each list is drawn only with the others and the user: a change pushed after its answer came
    // is laid over it meanwhile.
    const held = (name: ListName, read: Promise<unknown>) => holdAnswer(read as Promise<DashRecord[]>, (list, d) => applyListChange(name, list, d, year));
    Promise.allSettled([held("payments", getBankPayments(year)), held("receipts", getBankReceipts(year)), held("deposits", getBankDailyDeposits(year)), signedIn]).then(
      ([p, r, d, u]) => {
        const [payments, receipts, deposits] = [p, r, d].map(takeSettled);
        if (mine !== loads.current) return;
        const refused = [payments, receipts, deposits].find((a) => a.status === "rejected");
        if (refused) {
          AppLogger.error("Failed to load dashboard data:", refused.reason);
          toast.error(formatError(refused.reason));
          setLoadError(formatError(refused.reason));
          return;
        }
        const value = (a: PromiseSettledResult<DashRecord[]>) => (a as PromiseFulfilledResult<DashRecord[]>).value;
        setUser(u.status === "fulfilled" ? u.value : null);
        setLoaded({ year, lists: { payments: value(payments), receipts: value(receipts), deposits: value(deposits) } });
        setLoadError(null);
      },
    );
  }, [year, attempt]);

  useEffect(() => {
    const onChange = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      startTransition(() =>
        setLoaded((prev) => {
          if (!prev) return prev;
          const lists = applyDashboardChange(prev.lists, detail, prev.year);
          return lists === prev.lists ? prev : { year: prev.year, lists };
        }),
      );
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, []);

  const retry = useCallback(() => {
    setLoadError(null);
    setAttempt((n) => n + 1);
  }, []);

  // The year's lists read again after a reconnection, the shown ones kept until the answer.
  useReadAgain("dashboard", retry);

  const lists = loaded?.year === year && loadError === null ? loaded.lists : null;
  return { lists, user, loadError, retry };
}
