"use client";

import { useRouter } from "next/navigation";
import { useEffect, useLayoutEffect, useRef } from "react";

import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { getCurrentUser } from "@/lib/server-api";
import { handleKeydown, openShortcutsDialog, type ShortcutEvent } from "@/lib/shortcuts/engine";
import { loadShortcuts } from "@/lib/shortcuts/store";

import { KeyboardShortcutsDialog } from "./keyboard-shortcuts-dialog";

// Runs the dispatcher for the working pages and holds the shortcuts dialog.
export function ShortcutsProvider() {
  const router = useRouter();
  const routerRef = useRef(router);
  routerRef.current = router;
  const role = useRef<string | null>(null);

  useEffect(() => {
    void loadShortcuts();
    getCurrentUser()
      .then((u) => {
        role.current = u?.role ?? null;
      })
      .catch((err) => AppLogger.error("[Shortcuts] Failed to get current user:", err));
  }, []);

  // Attached while the layout is drawn, not after it is painted: a key pressed the moment the
  // page shows must act, whatever the bindings' load is doing (the defaults hold meanwhile).
  useLayoutEffect(() => {
    const ctx = { role: () => role.current, push: (href: string) => routerRef.current.push(href) };
    const onKey = (e: KeyboardEvent) => handleKeydown(e, ctx);
    const onShortcut = (e: Event) => {
      if ((e as CustomEvent<ShortcutEvent>).detail?.action === "help.open") openShortcutsDialog();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener(EVENTS.VELK_SHORTCUT, onShortcut);
    };
  }, []);

  return <KeyboardShortcutsDialog />;
}
