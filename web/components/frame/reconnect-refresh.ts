"use client";
// Pushes sent while the page connection was down never arrive, so every view that shows the
// server's state reads it again, once, after each reconnection. Every such view is named here and
// reads again through `useReconnectRefresh` alone. (The action inbox is read again on every
// connection by the notification provider's catch-up.)
import { useEffect, useRef } from "react";

import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";

/** Every view that shows the server's state, by the name it reads again under. */
export const VIEWS_SHOWING_SERVER_STATE = [
  "payments",
  "receipts",
  "deposits",
  "activity-feed",
  "dashboard",
  "reconciliation",
  "tally-preview",
  "record-history",
  "users",
  "general-settings",
  "tally-settings",
  "backup-settings",
  "backup-status",
  "page-settings",
  "reminders",
  "master-data",
] as const;

export type ViewShowingServerState = (typeof VIEWS_SHOWING_SERVER_STATE)[number];

/**
 * Calls `readAgain` after every (re)connection of the page connection while the view is mounted;
 * null while the view shows nothing of the server's (a closed dialog). The view reads as it does
 * for a push that changes what it shows, and says so the same way.
 */
export function useReconnectRefresh(view: ViewShowingServerState, readAgain: (() => unknown) | null): void {
  const latest = useRef(readAgain);
  latest.current = readAgain;
  useEffect(() => {
    const onReconnected = () => {
      const read = latest.current;
      if (!read) return;
      AppLogger.debug(`[Reconnect] ${view} reads again`);
      try {
        void Promise.resolve(read()).catch((err) => AppLogger.error(`[Reconnect] ${view} could not read again:`, err));
      } catch (err) {
        AppLogger.error(`[Reconnect] ${view} could not read again:`, err);
      }
    };
    window.addEventListener(EVENTS.WS_RECONNECTED, onReconnected);
    return () => window.removeEventListener(EVENTS.WS_RECONNECTED, onReconnected);
  }, [view]);
}
