// One cache of record logs for the whole page, shared by every history view of every table:
// one request per record however many cells ask, one failure report per failed request, and one
// invalidation per matching DATA_CHANGED, after which every view of the record loads again from
// the one new request.
import type { AuditLogEntry, Id } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { entityNameOf } from "./kinds";

export interface HistoryCacheDeps {
  fetch: (kind: string, id: Id) => Promise<AuditLogEntry[]>;
  // Called once per failed request, whatever number of views waited on it.
  onError: (error: unknown) => void;
  // The window; absent while the page is rendered ahead of time.
  target: () => EventTarget | undefined;
}

export interface HistoryCache {
  load: (kind: string, id: Id) => Promise<AuditLogEntry[]>;
  // Forgets the record and tells its views to load again.
  invalidate: (kind: string, id: Id) => void;
  // Forgets every record and tells every view to load again (after an outage, whose pushes are lost).
  invalidateAll: () => void;
  // A view of one record; told when the record's log must be loaded again.
  subscribe: (kind: string, id: Id, onStale: () => void) => () => void;
}

const keyOf = (kind: string, id: Id) => `${kind}\u0000${String(id)}`;

// The record a DATA_CHANGED names for the history: the entity name only, with `id`, else `data.id`.
export function historyKeyOfChange(detail: unknown, kind: string): string | undefined {
  const entity = entityNameOf(kind);
  if (!entity || !detail || typeof detail !== "object") return undefined;
  const d = detail as { type?: unknown; id?: unknown; data?: { id?: unknown } | null };
  if (d.type !== entity) return undefined;
  const id = d.id ?? (d.data && typeof d.data === "object" ? d.data.id : undefined);
  if ((typeof id !== "string" || id === "") && (typeof id !== "number" || !Number.isFinite(id))) return undefined;
  return keyOf(kind, id);
}

export function createHistoryCache(deps: HistoryCacheDeps): HistoryCache {
  const requests = new Map<string, Promise<AuditLogEntry[]>>();
  const views = new Map<string, { kind: string; listeners: Set<() => void> }>();
  let listening = false;

  function tell(key: string) {
    for (const listener of [...(views.get(key)?.listeners ?? [])]) listener();
  }

  function listen() {
    const target = deps.target();
    if (listening || !target) return;
    listening = true;
    target.addEventListener(EVENTS.DATA_CHANGED, (e) => {
      const detail = (e as CustomEvent).detail;
      for (const [key, view] of views) {
        if (historyKeyOfChange(detail, view.kind) !== key) continue;
        requests.delete(key);
        tell(key);
      }
      // A record nobody shows only leaves the cache.
      for (const key of [...requests.keys()]) {
        const kind = key.slice(0, key.indexOf("\u0000"));
        if (!views.has(key) && historyKeyOfChange(detail, kind) === key) requests.delete(key);
      }
    });
  }

  function load(kind: string, id: Id): Promise<AuditLogEntry[]> {
    listen();
    const key = keyOf(kind, id);
    const cached = requests.get(key);
    if (cached) return cached;
    const request: Promise<AuditLogEntry[]> = new Promise<AuditLogEntry[]>((resolve) => resolve(deps.fetch(kind, id))).catch(
      (error: unknown) => {
        // Only this request leaves: a newer one may already stand for the record.
        if (requests.get(key) === request) requests.delete(key);
        deps.onError(error);
        throw error;
      },
    );
    requests.set(key, request);
    return request;
  }

  function invalidate(kind: string, id: Id) {
    const key = keyOf(kind, id);
    requests.delete(key);
    tell(key);
  }

  function subscribe(kind: string, id: Id, onStale: () => void) {
    listen();
    const key = keyOf(kind, id);
    let view = views.get(key);
    if (!view) views.set(key, (view = { kind, listeners: new Set() }));
    view.listeners.add(onStale);
    return () => {
      view.listeners.delete(onStale);
      if (view.listeners.size === 0 && views.get(key) === view) views.delete(key);
    };
  }

  function invalidateAll() {
    requests.clear();
    for (const key of [...views.keys()]) tell(key);
  }

  return { load, invalidate, invalidateAll, subscribe };
}
