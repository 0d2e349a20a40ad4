// Metadata of stored documents (original name, media type), asked for in one batch per turn of
// the script thread and kept for the life of the page.
import { useEffect, useState } from "react";

import { getDocumentsByPaths, type DocumentMeta } from "@/lib/server-api";

export const DOCUMENT_META_INVALIDATED = "velk:document-meta-invalidated";

const cache = new Map<string, DocumentMeta | null>();
const loading = new Map<string, Promise<void>>();
let batch: { paths: string[]; done: Promise<void> } | null = null;

function openBatch(): { paths: string[]; done: Promise<void> } {
  if (batch) return batch;
  const current: { paths: string[]; done: Promise<void> } = { paths: [], done: Promise.resolve() };
  current.done = new Promise<void>((resolve) => {
    setTimeout(async () => {
      batch = null;
      try {
        const answer = await getDocumentsByPaths(current.paths);
        const byPath = new Map((answer ?? []).map((m) => [m.path, m]));
        for (const p of current.paths) {
          const m = byPath.get(p);
          if (loading.has(p)) cache.set(p, m ? { path: p, originalName: m.originalName, mimeType: m.mimeType } : null);
        }
      } catch {
        // nothing is cached, so a later request asks again
      } finally {
        for (const p of current.paths) loading.delete(p);
        resolve();
      }
    }, 0);
  });
  batch = current;
  return current;
}

export async function loadDocumentMeta(paths: readonly string[]): Promise<Map<string, DocumentMeta | null>> {
  const waits: Promise<void>[] = [];
  for (const p of paths) {
    if (!p || cache.has(p)) continue;
    const pending = loading.get(p);
    if (pending) {
      waits.push(pending);
      continue;
    }
    const b = openBatch();
    b.paths.push(p);
    loading.set(p, b.done);
    waits.push(b.done);
  }
  await Promise.all(waits);
  const out = new Map<string, DocumentMeta | null>();
  for (const p of paths) if (p && cache.has(p)) out.set(p, cache.get(p) ?? null);
  return out;
}

export function invalidateDocumentMeta(paths: readonly string[]): void {
  const removed = paths.filter((p) => {
    const known = cache.has(p) || loading.has(p);
    cache.delete(p);
    loading.delete(p);
    return known;
  });
  if (removed.length > 0 && typeof window !== "undefined") {
    window.dispatchEvent(new CustomEvent(DOCUMENT_META_INVALIDATED, { detail: { paths: removed } }));
  }
}

function sameMeta(a: Map<string, DocumentMeta | null>, b: Map<string, DocumentMeta | null>): boolean {
  if (a.size !== b.size) return false;
  for (const [p, m] of a) {
    const n = b.get(p);
    if (!b.has(p) || m?.mimeType !== n?.mimeType || m?.originalName !== n?.originalName) return false;
  }
  return true;
}

export function useDocumentMeta(paths: readonly string[]): Map<string, DocumentMeta | null> {
  const key = [...new Set(paths.filter((p) => p))].sort().join("|");
  const [value, setValue] = useState<Map<string, DocumentMeta | null>>(() => {
    const m = new Map<string, DocumentMeta | null>();
    for (const p of key ? key.split("|") : []) if (cache.has(p)) m.set(p, cache.get(p) ?? null);
    return m;
  });
  useEffect(() => {
    const list = key ? key.split("|") : [];
    let live = true;
    const load = () =>
      void loadDocumentMeta(list).then((m) => {
        if (live) setValue((old) => (sameMeta(old, m) ? old : m));
      });
    load();
    const onInvalidated = (e: Event) => {
      const gone: string[] = (e as CustomEvent<{ paths: string[] }>).detail?.paths ?? [];
      if (gone.some((p) => list.includes(p))) load();
    };
    window.addEventListener(DOCUMENT_META_INVALIDATED, onInvalidated);
    return () => {
      live = false;
      window.removeEventListener(DOCUMENT_META_INVALIDATED, onInvalidated);
    };
  }, [key]);
  return value;
}
