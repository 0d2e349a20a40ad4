"use client";
// Files dragged from the desktop onto the tiles: the tile under the pointer is found once per
// animation frame while dragging, and a drop is read from disk into pages of that tile.
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";

import { clientRectScale } from "@/components/frame/view-density";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { droppedFileName, mimeTypeOfDroppedName } from "@/lib/documents/image-edit";
import { readFileBytes } from "@/lib/server-api";

import { useWindowFileDrop, type DropPosition } from "./use-window-file-drop";

export interface TileDrop {
  /** The type of the tile under a drag, if any. */
  hovered: string | null;
  dragging: boolean;
  /** Registers a tile's element for the hit test. */
  tileRef: (type: string) => (el: HTMLElement | null) => void;
  /** Forgets a drag in progress (the dialog closed). */
  reset: () => void;
}

export function useTileDrop(enabled: boolean, addFiles: (type: string, files: File[]) => number): TileDrop {
  const [hovered, setHovered] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const hoveredRef = useRef<string | null>(null);
  const tileEls = useRef(new Map<string, HTMLElement>());
  const frame = useRef<number | null>(null);
  const reading = useRef(false);

  // The window reports window pixels; at a density other than the default they differ from the
  // tiles' rectangles in engines whose rectangles leave the zoom out.
  const tileAt = (pos: DropPosition): string | null => {
    const scale = clientRectScale();
    const x = pos.x / scale;
    const y = pos.y / scale;
    for (const [type, el] of tileEls.current) {
      const r = el.getBoundingClientRect();
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return type;
    }
    return null;
  };

  // A hit test still waiting for its frame is dropped too: run after a drop, it would name the
  // tile of a drag that has ended, and the next drop away from every tile would land there.
  const reset = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    hoveredRef.current = null;
    setHovered(null);
    setDragging(false);
  }, []);

  useWindowFileDrop(enabled, {
    onOver: (pos) => {
      setDragging(true);
      if (frame.current !== null) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        hoveredRef.current = tileAt(pos);
        setHovered(hoveredRef.current);
      });
    },
    onLeave: reset,
    onDrop: async (paths, pos) => {
      const type = (pos && tileAt(pos)) ?? hoveredRef.current;
      reset();
      if (paths.length === 0 || reading.current) return;
      if (!type) return void toast.warning("Hover over a document tile before dropping the file");
      reading.current = true;
      try {
        const files: File[] = [];
        for (const p of paths) {
          const bytes = await readFileBytes(p);
          const name = droppedFileName(p);
          files.push(new File([bytes as BlobPart], name, { type: mimeTypeOfDroppedName(name) }));
        }
        if (addFiles(type, files) === 0) toast.error("File is empty — try again");
      } catch (err) {
        logWriteError("Error reading dropped file:", err);
        toastWriteError(err);
      } finally {
        reading.current = false;
      }
    },
  });

  const refs = useRef(new Map<string, (el: HTMLElement | null) => void>());
  const tileRef = useCallback((type: string) => {
    let fn = refs.current.get(type);
    if (!fn) {
      fn = (el) => void (el ? tileEls.current.set(type, el) : tileEls.current.delete(type));
      refs.current.set(type, fn);
    }
    return fn;
  }, []);

  return { hovered, dragging, tileRef, reset };
}
