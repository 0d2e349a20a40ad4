"use client";
// Every page of a PDF, drawn one after the other into a zoomable, pannable column.
import { FileText, Minus, Plus, RotateCcw } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { AppLogger } from "@/lib/logger";
import { cn } from "@/lib/utils";
import { fetchPdfBytes, openPdf, preparePdfLibrary } from "./pdf-library";

const MIN_ZOOM = 1;
const MAX_ZOOM = 6;
const clampZoom = (z: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));

export interface PdfViewerProps {
  src: string;
  className?: string;
}

export function PdfViewer({ src, className }: PdfViewerProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<"loading" | "ready" | "error">("loading");
  const [zoom, setZoom] = useState(1);
  const [baseWidth, setBaseWidth] = useState(320);
  const drag = useRef<{ x: number; y: number; left: number; top: number } | null>(null);

  useEffect(() => {
    setState("loading");
    setZoom(1);
    let live = true;
    let doc: { destroy: () => Promise<void> } | null = null;
    const frame = requestAnimationFrame(async () => {
      try {
        const library = preparePdfLibrary();
        const bytes = await fetchPdfBytes(src);
        const lib = await library;
        if (!live) return;
        const opened = await openPdf(lib, bytes);
        doc = opened;
        if (!live) return void opened.destroy();
        const area = scroller.current;
        const width = Math.max(320, (area?.clientWidth ?? 352) - 32);
        setBaseWidth(width);
        const ratio = Math.min(window.devicePixelRatio || 1, 2);
        const target = column.current;
        if (!target) return;
        target.replaceChildren();
        for (let n = 1; n <= opened.numPages; n++) {
          if (!live) return;
          const page = await opened.getPage(n);
          const base = page.getViewport({ scale: 1 });
          if (base.width <= 0) continue;
          const viewport = page.getViewport({ scale: (width / base.width) * ratio });
          const canvas = document.createElement("canvas");
          canvas.width = Math.floor(viewport.width);
          canvas.height = Math.floor(viewport.height);
          canvas.className = "block w-full bg-white mx-auto shadow";
          canvas.dataset.page = String(n);
          await page.render({ canvas, viewport }).promise;
          if (!live) return;
          target.appendChild(canvas);
        }
        if (live) setState("ready");
      } catch (error) {
        if (!live) return;
        AppLogger.warn("Failed to render PDF viewer", { src, error: String(error) });
        setState("error");
      }
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      void doc?.destroy();
    };
  }, [src]);

  const onWheel = useCallback((e: React.WheelEvent) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    e.preventDefault();
    setZoom((z) => clampZoom(z * (1 - 0.01 * e.deltaY)));
  }, []);

  const reset = () => {
    setZoom(1);
    scroller.current?.scrollTo({ left: 0, top: 0 });
  };

  if (state === "error") {
    return (
      <div className={cn("flex h-full flex-col items-center justify-center gap-3 text-muted-foreground", className)}>
        <FileText className="size-12" />
        <p>Preview not available</p>
        <Button variant="outline" onClick={() => window.open(src, "_blank", "noopener,noreferrer")}>
          Open File
        </Button>
      </div>
    );
  }

  return (
    <div className={cn("relative h-full w-full", className)}>
      {state === "loading" && (
        <div className="absolute inset-0 flex items-center justify-center text-sm text-muted-foreground">Loading PDF…</div>
      )}
      <div
        ref={scroller}
        className={cn("h-full w-full overflow-auto p-4", zoom > 1 && "cursor-grab")}
        onWheel={onWheel}
        onPointerDown={(e) => {
          if (zoom <= 1 || !scroller.current) return;
          drag.current = { x: e.clientX, y: e.clientY, left: scroller.current.scrollLeft, top: scroller.current.scrollTop };
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d || !scroller.current) return;
          scroller.current.scrollLeft = d.left - (e.clientX - d.x);
          scroller.current.scrollTop = d.top - (e.clientY - d.y);
        }}
        onPointerUp={() => (drag.current = null)}
        onPointerLeave={() => (drag.current = null)}
      >
        <div
          ref={column}
          data-testid="pdf-pages"
          className={cn("mx-auto flex flex-col gap-3", state !== "ready" && "invisible")}
          style={{ width: baseWidth * zoom }}
        />
      </div>
      {state === "ready" && (
        <div className="absolute right-3 bottom-3 flex gap-1">
          <Button size="icon" variant="secondary" title="Zoom out" onClick={() => setZoom((z) => clampZoom(z / 1.25))}>
            <Minus />
          </Button>
          <Button size="icon" variant="secondary" title="Reset zoom" onClick={reset}>
            <RotateCcw />
          </Button>
          <Button size="icon" variant="secondary" title="Zoom in" onClick={() => setZoom((z) => clampZoom(z * 1.25))}>
            <Plus />
          </Button>
        </div>
      )}
    </div>
  );
}
