"use client";
// The metadata of a component's document paths, kept current: loaded again when the set of
// paths changes or the cache forgets one of them, and replaced only when an answer differs, so
// an unchanged answer does not redraw.
import { useEffect, useMemo, useState } from "react";

import { EVENTS } from "@/lib/constants";
import { loadDocumentMeta, peekDocumentMeta, type DocumentMetaMap } from "./meta-cache";

export function documentMetaKey(paths: readonly string[]): string {
  return [...new Set(paths.filter((p) => typeof p === "string" && p !== ""))].sort().join("|");
}

export function sameDocumentMeta(a: DocumentMetaMap, b: DocumentMetaMap): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => {
    if (!(k in b)) return false;
    const x = a[k];
    const y = b[k];
    return (x?.mimeType ?? null) === (y?.mimeType ?? null) && (x?.originalName ?? null) === (y?.originalName ?? null) && (x === null) === (y === null);
  });
}

export function useDocumentMeta(paths: readonly string[]): DocumentMetaMap {
  const key = documentMetaKey(paths);
  const wanted = useMemo(() => (key === "" ? [] : key.split("|")), [key]);
  const [meta, setMeta] = useState<DocumentMetaMap>(() => peekDocumentMeta(wanted));

  useEffect(() => {
    if (wanted.length === 0) {
      setMeta((old) => (Object.keys(old).length === 0 ? old : {}));
      return;
    }
    let live = true;
    const refresh = () => {
      loadDocumentMeta(wanted).then((next) => {
        if (live) setMeta((old) => (sameDocumentMeta(old, next) ? old : next));
      });
    };
    const onInvalidated = (e: Event) => {
      const forgotten = (e as CustomEvent<{ paths?: unknown }>).detail?.paths;
      if (Array.isArray(forgotten) && forgotten.some((p) => wanted.includes(p))) refresh();
    };
    refresh();
    window.addEventListener(EVENTS.DOCUMENT_META_INVALIDATED, onInvalidated);
    return () => {
      live = false;
      window.removeEventListener(EVENTS.DOCUMENT_META_INVALIDATED, onInvalidated);
    };
  }, [wanted]);

  return meta;
}
