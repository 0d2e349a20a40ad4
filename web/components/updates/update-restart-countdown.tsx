"use client";

// After a silently downloaded update: 15 idle minutes, then a 60-second count, then the install.
import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { AppLogger } from "@/lib/logger";
import { countdown, formatMinutesSeconds, POSTPONE_MS, TICK_MS } from "@/lib/updater/countdown";

import { useAppUpdate } from "./update-provider";

const ACTIVITY = ["pointerdown", "pointermove", "keydown", "wheel", "touchstart", "input", "change", "drop", "dragover", "paste"];

export function UpdateRestartCountdown() {
  const u = useAppUpdate();
  const eligible = u.status === "ready" && !!u.installerPath && u.silentUpdate;
  const [now, setNow] = useState(() => Date.now());
  const [lastActivity, setLastActivity] = useState(() => Date.now());
  const [postponedUntil, setPostponedUntil] = useState<number | null>(null);
  const [restarting, setRestarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const restartingRef = useRef(false);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    const onActivity = (e: Event) => {
      // The panel's own buttons are answers to it, not activity that would close it under the pointer.
      if (e.target instanceof Node && panel.current?.contains(e.target)) return;
      setLastActivity(Date.now());
      setPostponedUntil(null);
      setError(null);
    };
    const options = { capture: true, passive: true } as const;
    for (const name of ACTIVITY) window.addEventListener(name, onActivity, options);
    return () => {
      for (const name of ACTIVITY) window.removeEventListener(name, onActivity, options);
    };
  }, []);

  const { counting: due, remaining } = countdown({ now, lastActivity, postponedUntil });
  const counting = eligible && due;

  const restart = useCallback(async () => {
    if (restartingRef.current) return;
    restartingRef.current = true;
    setRestarting(true);
    setError(null);
    try {
      await u.installReadySilently();
    } catch (err) {
      restartingRef.current = false;
      setRestarting(false);
      AppLogger.error("[Updater] Idle restart failed:", err);
      setError(err instanceof Error ? err.message : String(err));
    }
  }, [u]);

  useEffect(() => {
    if (counting && remaining === 0) void restart();
  }, [counting, remaining, restart]);

  if (!counting) return null;
  const shown = formatMinutesSeconds(remaining);
  const postpone = () => {
    const t = Date.now();
    setLastActivity(t);
    setNow(t);
    setPostponedUntil(t + POSTPONE_MS);
    setError(null);
  };

  return (
    <div
      ref={panel}
      role="timer"
      aria-label={`VELK update ready. Restarting in ${shown} without interaction.`}
      data-slot="update-countdown"
      className="bg-card text-card-foreground fixed bottom-4 left-4 z-40 flex w-[min(25rem,92vw)] gap-3 rounded-xl border p-4 shadow-lg"
    >
      <span className="relative flex size-10 shrink-0 items-center justify-center">
        <span className="velk-update-pulse absolute top-1/2 left-1/2 size-10 rounded-full bg-emerald-500" />
        <RefreshCw className="relative size-5 text-emerald-600" aria-hidden />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="text-muted-foreground text-xs font-semibold tracking-wide uppercase">Update ready</span>
        <span className="text-lg font-semibold">Restarting in {shown}</span>
        <span className="text-muted-foreground text-xs">Interact anywhere to cancel; idle for 15 minutes to try again.</span>
        {error && <span className="text-xs text-red-600">{error}</span>}
        <div className="mt-1 flex gap-2">
          <Button size="sm" variant="outline" disabled={restarting} onClick={postpone}>
            Postpone 10m
          </Button>
          <Button size="sm" disabled={restarting} onClick={() => void restart()}>
            {restarting ? "Restarting…" : "Restart now"}
          </Button>
        </div>
      </div>
    </div>
  );
}
