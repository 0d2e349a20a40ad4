"use client";
// The first page of a PDF as a picture, drawn when near the visible area and kept in a cache
// shared by every thumbnail of the page.
import { useEffect, useRef, useState } from "react";

import { AppLogger } from "@/lib/logger";
import { cn } from "@/lib/utils";
import { fetchPdfBytes, openPdf, preparePdfLibrary } from "./pdf-library";

export const THUMBNAIL_CACHE_LIMIT = 120;

const thumbnails = new Map<string, string>();
const renders = new Map<string, Promise<string | null>>();

function remember(key: string, dataUrl: string) {
  thumbnails.delete(key);
  thumbnails.set(key, dataUrl);
  while (thumbnails.size > THUMBNAIL_CACHE_LIMIT) thumbnails.delete(thumbnails.keys().next().value as string);
}

async function drawFirstPage(src: string, targetWidth: number): Promise<string | null> {
  const library = preparePdfLibrary();
  const bytes = await fetchPdfBytes(src);
  const lib = await library;
  const doc = await openPdf(lib, bytes);
  try {
    const page = await doc.getPage(1);
    const base = page.getViewport({ scale: 1 });
    if (base.width <= 0) return null;
    const viewport = page.getViewport({ scale: Math.min((2 * targetWidth) / base.width, 6) });
    const canvas = document.createElement("canvas");
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    await page.render({ canvas, viewport }).promise;
    return canvas.toDataURL("image/png");
  } finally {
    void doc.destroy();
  }
}

// One render per address at a time, whoever asks.
export function renderPdfThumbnail(src: string, targetWidth: number): Promise<string | null> {
  const cached = thumbnails.get(src);
  if (cached) return Promise.resolve(cached);
  let pending = renders.get(src);
  if (!pending) {
    pending = drawFirstPage(src, targetWidth)
      .then((url) => {
        if (url) remember(src, url);
        return url;
      })
      .catch((error) => {
        AppLogger.warn("Failed to render PDF first-page thumbnail", { src, error: String(error) });
        return null;
      })
      .finally(() => renders.delete(src));
    renders.set(src, pending);
  }
  return pending;
}

export function cachedPdfThumbnail(src: string): string | undefined {
  return thumbnails.get(src);
}

export interface PdfThumbnailProps {
  src: string;
  targetWidth?: number;
  className?: string;
  imgClassName?: string;
  onError?: () => void;
}

export function PdfThumbnail({ src, targetWidth = 128, className, imgClassName, onError }: PdfThumbnailProps) {
  const [image, setImage] = useState<string | undefined>(() => thumbnails.get(src));
  const box = useRef<HTMLDivElement>(null);
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;

  useEffect(() => {
    const cached = thumbnails.get(src);
    setImage(cached);
    if (cached) return;
    let live = true;
    const make = () =>
      void renderPdfThumbnail(src, targetWidth).then((url) => {
        if (!live) return;
        if (url) setImage(url);
        else onErrorRef.current?.();
      });
    if (typeof IntersectionObserver === "undefined" || !box.current) {
      make();
      return () => void (live = false);
    }
    const watcher = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          watcher.disconnect();
          make();
        }
      },
      { rootMargin: "200px" },
    );
    watcher.observe(box.current);
    return () => {
      live = false;
      watcher.disconnect();
    };
  }, [src, targetWidth]);

  return (
    <div ref={box} className={cn("overflow-hidden", className)} data-pdf-thumbnail={image ? "ready" : "waiting"}>
      {image && (
        // eslint-disable-next-line @next/next/no-img-element
        <img src={image} alt="" aria-hidden draggable={false} className={cn("w-full object-cover object-top", imgClassName)} />
      )}
    </div>
  );
}
