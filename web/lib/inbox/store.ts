// The action inbox of the window: the server's open items, refreshed with overlapping requests
// folded into one more, dismissed before the server confirms, and reloaded after local midnight.
import { useSyncExternalStore } from "react";

import { toastWriteError } from "@/lib/writes/write-toast";
import { AppLogger } from "@/lib/logger";
import { clearActionItems, getActionItems, isWriteBusy, isWriteUnknown, type ActionItem, type Id } from "@/lib/server-api";

export interface InboxState {
  items: readonly ActionItem[];
  loading: boolean;
}

export interface InboxApi {
  getActionItems(limit: number): Promise<ActionItem[]>;
  clearActionItems(ids: Id[]): Promise<unknown>;
}

// Five seconds past the next local midnight, never sooner than a second from now.
export function msUntilMidnightRefresh(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 0, 0, 5, 0);
  return Math.max(1000, next.getTime() - now.getTime());
}

// A dismissal without an answer (or not sent while the same is out) is told as such; the items stay
// out until it is settled, when the inbox is read again.
function leftOpen(err: unknown): boolean {
  if (!isWriteUnknown(err) && !isWriteBusy(err)) return false;
  AppLogger.warn("[ActionInbox] Dismissal not answered yet:", err);
  toastWriteError(err);
  return true;
}

export function createInboxStore(api: InboxApi, clock: () => Date = () => new Date()) {
  let state: InboxState = { items: [], loading: false };
  const readers = new Set<() => void>();
  let running: Promise<void> | null = null;
  let again = false;
  let midnight: ReturnType<typeof setTimeout> | null = null;

  const set = (next: Partial<InboxState>) => {
    state = { ...state, ...next };
    for (const r of readers) r();
  };

  async function runOnce(): Promise<void> {
    set({ loading: true });
    try {
      set({ items: await api.getActionItems(50) });
    } catch (err) {
      AppLogger.warn("[ActionInbox] Refresh failed:", err);
    } finally {
      set({ loading: false });
    }
  }

  const store = {
    get state() {
      return state;
    },
    subscribe(fn: () => void) {
      readers.add(fn);
      return () => {
        readers.delete(fn);
      };
    },
    refresh(): Promise<void> {
      if (running) {
        again = true;
        return running;
      }
      running = (async () => {
        do {
          again = false;
          await runOnce();
        } while (again);
        running = null;
      })();
      return running;
    },
    async dismiss(id: Id): Promise<void> {
      set({ items: state.items.filter((i) => i.id !== id) });
      try {
        await api.clearActionItems([id]);
      } catch (err) {
        if (leftOpen(err)) return;
        AppLogger.warn("[ActionInbox] Dismiss failed:", err);
        void store.refresh();
      }
    },
    async dismissAll(): Promise<void> {
      if (state.items.length === 0) return;
      const ids = state.items.map((i) => i.id);
      set({ items: [] });
      try {
        await api.clearActionItems(ids);
      } catch (err) {
        if (leftOpen(err)) return;
        AppLogger.warn("[ActionInbox] Clear-all failed:", err);
        void store.refresh();
      }
    },
    startMidnightRefresh(): void {
      if (midnight !== null) return;
      const arm = () => {
        midnight = setTimeout(() => {
          void store.refresh();
          arm();
        }, msUntilMidnightRefresh(clock()));
      };
      arm();
    },
  };
  return store;
}

export type InboxStore = ReturnType<typeof createInboxStore>;

export const actionInbox: InboxStore = createInboxStore({ getActionItems, clearActionItems });

const EMPTY: InboxState = { items: [], loading: false };

export function useActionInbox(store: InboxStore = actionInbox) {
  const state = useSyncExternalStore(store.subscribe, () => store.state, () => EMPTY);
  return {
    items: state.items,
    count: state.items.length,
    loading: state.loading,
    refresh: store.refresh,
    dismiss: store.dismiss,
    dismissAll: store.dismissAll,
  };
}
