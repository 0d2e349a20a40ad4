// One shared request per ledger filter for the whole page. The cache empties itself when the
// ledgers change (a ledger or Tally settings change, a finished sync) and then tells every user
// with TALLY_LEDGERS_CHANGED, so they load again and the first of them sends the one new request.
import type { LedgerFilter, TallyLedgerEntry } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { listTallyLedgers } from "@/lib/server-api";

export interface TallyLedgerCacheDeps {
  list: (filter: LedgerFilter) => Promise<TallyLedgerEntry[]>;
  // The window; absent while the page is rendered ahead of time.
  target: () => EventTarget | undefined;
  logFailure: (error: unknown) => void;
}

export interface TallyLedgerCache {
  load: (filter: LedgerFilter) => Promise<TallyLedgerEntry[]>;
}

function isLedgerChange(detail: unknown): boolean {
  if (!detail || typeof detail !== "object") return false;
  const d = detail as { type?: unknown; key?: unknown };
  return d.type === "TallyLedger" || d.key === "tally";
}

export function createTallyLedgerCache(deps: TallyLedgerCacheDeps): TallyLedgerCache {
  const requests = new Map<LedgerFilter, Promise<TallyLedgerEntry[]>>();
  let listening = false;
  let announcing = false;

  function emptyAndAnnounce() {
    requests.clear();
    const target = deps.target();
    if (!target) return;
    announcing = true;
    try {
      target.dispatchEvent(new Event(EVENTS.TALLY_LEDGERS_CHANGED));
    } finally {
      announcing = false;
    }
  }

  function listen() {
    const target = deps.target();
    if (listening || !target) return;
    listening = true;
    target.addEventListener(EVENTS.DATA_CHANGED, (e) => {
      if (isLedgerChange((e as CustomEvent).detail)) emptyAndAnnounce();
    });
    target.addEventListener(EVENTS.TALLY_SYNC_DONE, emptyAndAnnounce);
    // The same news pushed from elsewhere empties the cache too, and is announced once more for
    // the users whose listeners ran before ours and reloaded from the old cache. Our own
    // announcement must not empty it, or it would drop the requests its listeners just sent.
    target.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, () => {
      if (!announcing) emptyAndAnnounce();
    });
  }

  function load(filter: LedgerFilter): Promise<TallyLedgerEntry[]> {
    listen();
    const cached = requests.get(filter);
    if (cached) return cached;
    const request: Promise<TallyLedgerEntry[]> = new Promise<TallyLedgerEntry[]>((resolve) => resolve(deps.list(filter))).catch(
      (error: unknown) => {
        // Only this request leaves: the cache may already hold a newer one for the filter.
        if (requests.get(filter) === request) requests.delete(filter);
        deps.logFailure(error);
        throw error;
      },
    );
    requests.set(filter, request);
    return request;
  }

  return { load };
}

const pageCache = createTallyLedgerCache({
  list: (filter) => listTallyLedgers(filter),
  target: () => (typeof window === "undefined" ? undefined : window),
  logFailure: (error) => AppLogger.error("Failed to load Tally ledgers:", error),
});

export const loadTallyLedgers = pageCache.load;
