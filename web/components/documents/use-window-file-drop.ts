"use client";
// Files dragged from the desktop onto our window: the native layer reports enter, over, drop
// (with the local paths) and leave, each with a position in the view.
import { useEffect, useRef } from "react";

import { listen, type UnlistenFn } from "@/lib/bridge";
import { AppLogger } from "@/lib/logger";

export interface DropPosition {
  x: number;
  y: number;
}

export interface WindowFileDropHandlers {
  onOver: (position: DropPosition) => void;
  onDrop: (paths: string[], position: DropPosition | null) => void;
  onLeave: () => void;
}

export function useWindowFileDrop(enabled: boolean, handlers: WindowFileDropHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (!enabled) return;
    let gone = false;
    const offs: UnlistenFn[] = [];
    const subscribe = async () => {
      try {
        const subs = await Promise.all([
          listen<{ position?: DropPosition }>("velk://drag-over", (e) => e.payload?.position && latest.current.onOver(e.payload.position)),
          listen<{ paths?: string[]; position?: DropPosition }>("velk://drag-drop", (e) =>
            latest.current.onDrop(Array.isArray(e.payload?.paths) ? e.payload.paths : [], e.payload?.position ?? null),
          ),
          listen("velk://drag-leave", () => latest.current.onLeave()),
        ]);
        if (gone) subs.forEach((off) => off());
        else offs.push(...subs);
      } catch (error) {
        AppLogger.error("Failed to setup drag-drop listener:", error);
      }
    };
    void subscribe();
    return () => {
      gone = true;
      offs.splice(0).forEach((off) => off());
    };
  }, [enabled]);
}
