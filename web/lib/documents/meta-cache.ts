// The page's cache of stored-document metadata: every path asked for in one turn of the script
// thread goes to the server in one `getDocumentsByPaths` call, and answers are kept for the life
// of the page. A failed call caches nothing, so the next request asks again.
import type { DocumentMeta } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { getDocumentsByPaths } from "@/lib/server-api";

export type DocumentMetaMap = Record<string, DocumentMeta | null>;

export interface DocumentMetaCacheDeps {
  fetch: (paths: string[]) => Promise<DocumentMeta[]>;
  // Runs the batch after the current turn; a zero-delay timer on the page.
  schedule: (send: () => void) => void;
  // The window; absent while the page is rendered ahead of time.
  target: () => EventTarget | undefined;
}

export interface DocumentMetaCache {
  load: (paths: readonly string[]) => Promise<DocumentMetaMap>;
  invalidate: (paths: readonly string[]) => void;
  // What the cache holds for the paths now, without asking.
  peek: (paths: readonly string[]) => DocumentMetaMap;
}

export function createDocumentMetaCache(deps: DocumentMetaCacheDeps): DocumentMetaCache {
  const known = new Map<string, DocumentMeta | null>();
  const loading = new Map<string, Promise<void>>();
  let batch: { paths: Set<string>; done: Promise<void> } | null = null;

  function openBatch(): { paths: Set<string>; done: Promise<void> } {
    const paths = new Set<string>();
    const done = new Promise<void>((resolve) => {
      deps.schedule(() => {
        if (batch?.paths === paths) batch = null;
        const asked = [...paths];
        deps.fetch(asked).then(
          (answer) => {
            const byPath = new Map<string, DocumentMeta>();
            for (const meta of Array.isArray(answer) ? answer : []) {
              if (meta && typeof meta.path === "string") byPath.set(meta.path, meta);
            }
            for (const path of asked) {
              // A path invalidated while its batch was out is not filled with the older answer.
              if (loading.get(path) !== done) continue;
              loading.delete(path);
              const meta = byPath.get(path);
              known.set(path, meta ? { path, originalName: meta.originalName ?? null, mimeType: meta.mimeType ?? null } : null);
            }
            resolve();
          },
          () => {
            for (const path of asked) if (loading.get(path) === done) loading.delete(path);
            resolve();
          },
        );
      });
    });
    return { paths, done };
  }

  function peek(paths: readonly string[]): DocumentMetaMap {
    const out: DocumentMetaMap = {};
    for (const path of paths) if (path && known.has(path)) out[path] = known.get(path) ?? null;
    return out;
  }

  async function load(paths: readonly string[]): Promise<DocumentMetaMap> {
    const waits = new Set<Promise<void>>();
    for (const path of paths) {
      if (!path || known.has(path)) continue;
      const pending = loading.get(path);
      if (pending) {
        waits.add(pending);
        continue;
      }
      batch ??= openBatch();
      batch.paths.add(path);
      loading.set(path, batch.done);
      waits.add(batch.done);
    }
    await Promise.all(waits);
    return peek(paths);
  }

  function invalidate(paths: readonly string[]): void {
    const removed: string[] = [];
    for (const path of new Set(paths)) {
      const wasKnown = known.delete(path);
      const wasLoading = loading.delete(path);
      if (wasKnown || wasLoading) removed.push(path);
    }
    if (removed.length === 0) return;
    deps.target()?.dispatchEvent(new CustomEvent(EVENTS.DOCUMENT_META_INVALIDATED, { detail: { paths: removed } }));
  }

  return { load, invalidate, peek };
}

const pageCache = createDocumentMetaCache({
  fetch: (paths) => getDocumentsByPaths(paths),
  schedule: (send) => setTimeout(send, 0),
  target: () => (typeof window === "undefined" ? undefined : window),
});

export const loadDocumentMeta = (paths: readonly string[]): Promise<DocumentMetaMap> => pageCache.load(paths);
export const invalidateDocumentMeta = (paths: readonly string[]): void => pageCache.invalidate(paths);
export const peekDocumentMeta = (paths: readonly string[]): DocumentMetaMap => pageCache.peek(paths);
