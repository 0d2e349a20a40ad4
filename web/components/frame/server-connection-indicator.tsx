"use client";

import { usePathname } from "next/navigation";
import { useEffect, useState } from "react";

import { Badge } from "@/components/ui/badge";
import { cn } from "@/lib/utils";
import { wsClient, type ConnectionState } from "@/lib/ws-client";

const ERROR_LIMIT = 80;

export function shortenError(text: string): string {
  return text.length > ERROR_LIMIT ? `${text.slice(0, ERROR_LIMIT)}…` : text;
}

const STATE_TEXT: Record<string, string> = {
  connected: "Connected",
  disconnected: "Disconnected",
  reconnecting: "Reconnecting…",
};

const DOT_CLASS: Record<string, string> = {
  connected: "bg-green-500",
  disconnected: "bg-red-500",
  reconnecting: "bg-yellow-500 animate-update-pulse",
};

export function ServerConnectionIndicator() {
  const [status, setStatus] = useState<ConnectionState | null>(null);

  useEffect(() => wsClient.subscribe((s) => setStatus({ ...s })), []);
  // The phone upload page talks to the server over HTTP only; the page connection means nothing there.
  const pathname = usePathname();

  const state = status?.state ?? null;
  const url = status?.url ?? null;
  const error = status?.error ?? null;
  const showUrl = url && (state === "connected" || state === "disconnected");
  const showError = error && state === "disconnected";

  if (pathname?.startsWith("/m-upload")) return null;
  return (
    <Badge
      variant="outline"
      data-slot="server-connection-indicator"
      data-state={state ?? "unknown"}
      // "connected" holds from the socket's opening; signed in only once the server took the session.
      data-signed-in={status?.connected ? "true" : "false"}
      className="bg-background/80 fixed bottom-2 left-2 z-40 max-w-[calc(100%-1rem)] gap-1.5 font-normal"
    >
      <span className={cn("size-2 shrink-0 rounded-full", (state && DOT_CLASS[state]) || "bg-gray-400")} />
      <span className="font-medium">Server</span>
      <span>{(state && STATE_TEXT[state]) || "Connecting…"}</span>
      {showUrl && <span className="text-muted-foreground truncate">({url})</span>}
      {showError && <span className="text-muted-foreground truncate">— {shortenError(error)}</span>}
    </Badge>
  );
}
