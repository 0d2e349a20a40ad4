"use client";
// The desktop tab's pages, by document type in the order each type first got a page: local
// files waiting for upload and pages already stored, with their object addresses.
import { useCallback, useRef, useState } from "react";

import { resolveFileUrl } from "./use-file-url";

export interface StagedPage {
  key: string;
  type: string;
  status: "UPLOADED" | "PENDING";
  file?: File;
  blobUrl?: string;
  mimeType?: string;
  path?: string;
  resolvedUrl?: string;
  existing?: boolean;
  replacesPath?: string;
  /** Why the last upload of this page failed; the page stays staged for a retry or removal. */
  failure?: string;
  /** The last upload got no answer (it may be stored), rather than failed. */
  unanswered?: boolean;
  /** Names this file's upload on the server, so that a retry finds what an attempt whose answer
   * was lost may have stored. A new file gets a new key. */
  uploadKey?: string;
}

export type Tiles = Array<[string, StagedPage[]]>;

// Freshly stored pages get a version so the web view does not show an older cached copy.
export const withVersion = (url: string) => (url ? `${url}${url.includes("?") ? "&" : "?"}v=${Date.now()}` : url);
export const pageName = (p: StagedPage) => p.file?.name ?? p.path ?? "";
export const pageUrl = (p: StagedPage) => p.resolvedUrl || p.blobUrl;
export const revoke = (p: StagedPage) => p.blobUrl && URL.revokeObjectURL(p.blobUrl);
export const holdsLocalFile = (tiles: Tiles) => tiles.some(([, pages]) => pages.some((p) => p.file));

function localPage(type: string, file: File, key: string = crypto.randomUUID()): StagedPage {
  return { key, type, status: "PENDING", file, blobUrl: URL.createObjectURL(file), mimeType: file.type, uploadKey: crypto.randomUUID() };
}

export function useStagedPages() {
  const [tiles, setTiles] = useState<Tiles>([]);
  // Read by handlers that run between renders (drops, the upload).
  const tilesRef = useRef<Tiles>([]);

  const update = useCallback((fn: (t: Tiles) => Tiles) => {
    tilesRef.current = fn(tilesRef.current);
    setTiles(tilesRef.current);
  }, []);

  const pagesOfType = useCallback((type: string) => tilesRef.current.find(([t]) => t === type)?.[1] ?? [], []);

  // A type leaves the map when it has no page left.
  const setPages = useCallback(
    (type: string, fn: (pages: StagedPage[]) => StagedPage[]) =>
      update((all) => {
        const at = all.findIndex(([t]) => t === type);
        const next = fn(at === -1 ? [] : all[at][1]);
        if (at === -1) return next.length ? [...all, [type, next]] : all;
        return next.length ? all.map((e, i) => (i === at ? [type, next] : e)) : all.filter((_, i) => i !== at);
      }),
    [update],
  );

  /** Adds the non-empty files as pending pages at the end of the type; answers how many. */
  const addFiles = useCallback(
    (type: string, files: File[]) => {
      const usable = files.filter((f) => f.size > 0);
      if (usable.length) setPages(type, (pages) => [...pages, ...usable.map((f) => localPage(type, f))]);
      return usable.length;
    },
    [setPages],
  );

  /** A local file takes a page's place and number; a stored page remembers the path it replaces. */
  const replacePage = useCallback(
    (type: string, key: string, file: File) => {
      if (file.size === 0) return;
      setPages(type, (pages) =>
        pages.map((p) => {
          if (p.key !== key) return p;
          revoke(p);
          return { ...localPage(type, file, key), existing: p.existing, replacesPath: p.replacesPath ?? p.path };
        }),
      );
    },
    [setPages],
  );

  /** A stored page joins its type; its address follows once resolved. */
  const addStored = useCallback(
    (page: StagedPage & { path: string }) => {
      setPages(page.type, (pages) => [...pages, page]);
      void resolveFileUrl(page.path).then((url) =>
        setPages(page.type, (pages) => pages.map((p) => (p.key === page.key ? { ...p, resolvedUrl: withVersion(url) } : p))),
      );
    },
    [setPages],
  );

  /** The page now has a stored path: its local file is let go. */
  const markUploaded = useCallback(
    (type: string, key: string, path: string) =>
      setPages(type, (ps) =>
        ps.map((p) => (p.key === key ? (revoke(p), { ...p, file: undefined, blobUrl: undefined, status: "UPLOADED" as const, path, failure: undefined, unanswered: undefined }) : p)),
      ),
    [setPages],
  );

  /** The page's upload failed or got no answer: it keeps its file, marked with the reason. */
  const markFailed = useCallback(
    (type: string, key: string, failure: string, unanswered = false) => setPages(type, (ps) => ps.map((p) => (p.key === key ? { ...p, failure, unanswered } : p))),
    [setPages],
  );

  const removePage = useCallback(
    (type: string, key: string) => {
      const page = pagesOfType(type).find((p) => p.key === key);
      if (page) revoke(page);
      setPages(type, (pages) => pages.filter((p) => p.key !== key));
    },
    [pagesOfType, setPages],
  );

  const clear = useCallback(() => {
    for (const [, pages] of tilesRef.current) pages.forEach(revoke);
    update(() => []);
  }, [update]);

  return { tiles, tilesRef, pagesOfType, addFiles, replacePage, addStored, markUploaded, markFailed, removePage, clear };
}

export type StagedPages = ReturnType<typeof useStagedPages>;
