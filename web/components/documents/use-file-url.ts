"use client";
// The address of a stored path (through getFileUrl) or of an address as it is.
import { useEffect, useState } from "react";

import { isStoredPath } from "@/lib/documents";
import { getFileUrl } from "@/lib/server-api";

const addresses = new Map<string, string>();

export async function resolveFileUrl(path: string): Promise<string> {
  if (!isStoredPath(path)) return path;
  const known = addresses.get(path);
  if (known !== undefined) return known;
  const url = await getFileUrl(path).catch(() => "");
  addresses.set(path, url);
  return url;
}

// undefined while resolving; "" when the path cannot be resolved.
export function useFileUrl(path: string | undefined): string | undefined {
  const [url, setUrl] = useState<string | undefined>(() =>
    path === undefined ? undefined : isStoredPath(path) ? addresses.get(path) : path,
  );
  useEffect(() => {
    if (path === undefined) return setUrl(undefined);
    if (!isStoredPath(path)) return setUrl(path);
    let live = true;
    void resolveFileUrl(path).then((u) => live && setUrl(u));
    return () => void (live = false);
  }, [path]);
  return url;
}
