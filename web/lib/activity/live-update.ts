// Which DATA_CHANGED events lead to a reload of the feed's first page, and when: this window's
// own echoes and other kinds than the filter's are ignored, and a burst gives one load 800 ms
// after its last event.
import { kindOfChangeType } from "./labels";

export const LIVE_UPDATE_DELAY_MS = 800;

export interface LiveUpdater {
  /** Takes one event's detail; answers whether it restarted the timer. */
  take(detail: unknown): boolean;
  setFilter(kind: string | null): void;
  stop(): void;
}

export function createLiveUpdater(options: {
  clientId: string;
  filter: string | null;
  load: () => void;
  delayMs?: number;
}): LiveUpdater {
  let filter = options.filter;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const delay = options.delayMs ?? LIVE_UPDATE_DELAY_MS;
  return {
    take(detail) {
      const d = detail !== null && typeof detail === "object" ? (detail as { client_id?: unknown; type?: unknown }) : {};
      if (d.client_id !== undefined && d.client_id !== null && d.client_id === options.clientId) return false;
      if (filter !== null && kindOfChangeType(d.type) !== filter) return false;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        options.load();
      }, delay);
      return true;
    },
    setFilter(kind) {
      filter = kind;
    },
    stop() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
