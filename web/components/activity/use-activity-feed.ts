"use client";
// The feed's state: pages of the year's audit log, live updates, new marks and the unseen count,
// and the signed-in user, whose rights decide which changes it offers to undo.
import { useCallback, useEffect, useRef, useState } from "react";

import { useReadAgain } from "@/lib/writes/read-again";

import { readEntries, mergeLive, type ActivityEntry } from "@/lib/activity/entries";
import { createLiveUpdater } from "@/lib/activity/live-update";
import type { FeedUser } from "@/lib/activity/labels";
import { activitySeen } from "@/lib/activity/seen";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { CLIENT_ID, getCurrentUser, getRecentActivities, type ActivityQuery } from "@/lib/server-api";

export const ACTIVITY_PAGE_SIZE = 30;

export interface ActivityFeed {
  entries: ActivityEntry[];
  total: number;
  hasMore: boolean;
  loading: boolean;
  loadingMore: boolean;
  filter: string | null;
  setFilter(kind: string | null): void;
  newIds: ReadonlySet<string>;
  /** How many new marks arrived last (for the "n new" pill), with a counter so repeats count. */
  arrivals: { count: number; seq: number };
  loadMore(): void;
  refresh(): void;
  /** The signed-in user; null until known. */
  user: FeedUser | null;
}

export function useActivityFeed(year: number, sheetOpen: boolean): ActivityFeed {
  const [entries, setEntries] = useState<ActivityEntry[]>([]);
  const [total, setTotal] = useState(0);
  const [hasMore, setHasMore] = useState(true);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [filter, setFilter] = useState<string | null>(null);
  const [newIds, setNewIds] = useState<ReadonlySet<string>>(new Set());
  const [arrivals, setArrivals] = useState({ count: 0, seq: 0 });
  const [user, setUser] = useState<FeedUser | null>(null);

  useEffect(() => {
    let live = true;
    getCurrentUser().then(
      (u) => live && setUser(u && typeof u.name === "string" ? { id: u.id, name: u.name, role: u.role, permissions: u.permissions } : null),
      (err) => AppLogger.error("[ActivityFeed] Failed to get current user:", err),
    );
    return () => {
      live = false;
    };
  }, []);

  const requests = useRef(0);
  const listed = useRef<ActivityEntry[]>([]);
  const open = useRef(sheetOpen);
  open.current = sheetOpen;
  // The year and kind the list shows: a live answer asked for others is dropped.
  const scope = `${year}:${filter ?? ""}`;
  const shown = useRef(scope);
  shown.current = scope;
  const place = (list: ActivityEntry[], count: number) => {
    listed.current = list;
    setEntries(list);
    setTotal(count);
    setHasMore(list.length < count);
  };

  const query = useCallback(
    (offset: number): ActivityQuery => ({ year, limit: ACTIVITY_PAGE_SIZE, offset, ...(filter ? { entityType: filter } : {}) }),
    [year, filter],
  );

  // A first page; its answer is dropped when a later load was started meanwhile.
  const loadFirst = useCallback(
    async (showLoading: boolean) => {
      const mine = ++requests.current;
      if (showLoading) setLoading(true);
      try {
        const page = await getRecentActivities(query(0));
        if (mine !== requests.current) return;
        const list = readEntries(page.logs);
        place(list, typeof page.total === "number" ? page.total : list.length);
        activitySeen.add(list.map((e) => e.id));
      } catch (err) {
        AppLogger.error("[ActivityFeed] Failed to fetch activities:", err);
      } finally {
        if (showLoading && mine === requests.current) setLoading(false);
      }
    },
    [query],
  );

  useEffect(() => {
    setNewIds(new Set());
    void loadFirst(true);
  }, [loadFirst]);

  const loadMore = useCallback(async () => {
    if (!hasMore || loadingMore) return;
    const mine = ++requests.current;
    setLoadingMore(true);
    try {
      const page = await getRecentActivities(query(listed.current.length));
      if (mine !== requests.current) return;
      const have = new Set(listed.current.map((e) => String(e.id)));
      const list = [...listed.current, ...readEntries(page.logs).filter((e) => !have.has(String(e.id)))];
      place(list, typeof page.total === "number" ? page.total : list.length);
    } catch (err) {
      AppLogger.error("[ActivityFeed] Failed to fetch activities:", err);
    } finally {
      setLoadingMore(false);
    }
  }, [hasMore, loadingMore, query]);

  const refresh = useCallback(() => {
    activitySeen.clear();
    setNewIds(new Set());
    void loadFirst(true);
  }, [loadFirst]);

  // Live updates: one load 800 ms after the last change of the chosen kind from elsewhere.
  const live = useRef<ReturnType<typeof createLiveUpdater> | null>(null);
  const liveLoad = useRef<() => void>(() => {});
  liveLoad.current = async () => {
    const asked = scope;
    try {
      const page = await getRecentActivities(query(0));
      if (asked !== shown.current) return;
      const before = listed.current;
      const beforeIds = new Set(before.map((e) => String(e.id)));
      const merged = mergeLive(before, readEntries(page.logs));
      const fresh = merged.filter((e) => !activitySeen.has(e.id) && !beforeIds.has(String(e.id))).map((e) => String(e.id));
      activitySeen.add(merged.map((e) => e.id));
      place(merged, typeof page.total === "number" ? Math.max(page.total, merged.length) : merged.length);
      if (fresh.length > 0) {
        setNewIds((prev) => new Set([...prev, ...fresh]));
        setArrivals((a) => ({ count: fresh.length, seq: a.seq + 1 }));
        if (!open.current) activitySeen.addUnseen(fresh.length);
      }
    } catch (err) {
      AppLogger.error("[ActivityFeed] Failed to fetch live update:", err);
    }
  };
  useEffect(() => {
    const updater = createLiveUpdater({ clientId: CLIENT_ID, filter, load: () => void liveLoad.current() });
    live.current = updater;
    const onChange = (e: Event) => updater.take((e as CustomEvent).detail);
    const onRefresh = () => void loadFirst(false);
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    window.addEventListener(EVENTS.ACTIVITY_REFRESH, onRefresh);
    return () => {
      updater.stop();
      window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
      window.removeEventListener(EVENTS.ACTIVITY_REFRESH, onRefresh);
    };
  }, [filter, loadFirst]);

  // Entries logged while the connection was down come in as a live update would bring them.
  useReadAgain("activity-feed", () => liveLoad.current());

  return {
    entries,
    total,
    hasMore,
    loading,
    loadingMore,
    filter,
    setFilter,
    newIds,
    arrivals,
    loadMore: () => void loadMore(),
    refresh,
    user,
  };
}
