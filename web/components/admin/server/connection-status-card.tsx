"use client";

import { RefreshCw, Wifi, WifiOff } from "lucide-react";

import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import type { ConnectionState } from "@/lib/ws-client";
import { cn } from "@/lib/utils";

const LABELS: Record<ConnectionState["state"], string> = {
  connected: "Connected",
  connecting: "Connecting…",
  reconnecting: "Reconnecting…",
  disconnected: "Disconnected",
};

export function ConnectionStatusCard({ status, address }: { status: ConnectionState; address: string }) {
  const connected = status.state === "connected";
  const busy = status.state === "connecting" || status.state === "reconnecting";
  return (
    <Card data-slot="connection-status" data-state={status.state}>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          {connected ? (
            <Wifi className="size-5 text-green-600" />
          ) : busy ? (
            <RefreshCw className="size-5 animate-spin text-yellow-500" />
          ) : (
            <WifiOff className="size-5 text-red-600" />
          )}
          Connection Status
        </CardTitle>
        <CardDescription>Current connection to the VELK server</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="bg-muted/40 flex items-center gap-3 rounded-md border p-3">
          <span
            className={cn(
              "size-3 shrink-0 rounded-full",
              connected ? "bg-green-500" : busy ? "animate-pulse bg-yellow-500" : "bg-red-500",
            )}
          />
          <div className="min-w-0">
            <p data-slot="connection-label" className="text-sm font-medium">
              {LABELS[status.state]}
            </p>
            {status.url && <p className="text-muted-foreground truncate font-mono text-xs">{status.url}</p>}
            {status.error && <p className="text-xs text-red-600">{status.error}</p>}
          </div>
        </div>
        {!connected && address.trim() !== "" && (
          <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-xs text-amber-900 dark:border-amber-500/40 dark:bg-amber-500/10 dark:text-amber-200">
            While disconnected, this window can neither load nor save the server&apos;s data. Most features require an
            active server connection.
          </div>
        )}
        {connected && (
          <div className="rounded-md border border-green-300 bg-green-50 p-3 text-xs text-green-900 dark:border-green-500/40 dark:bg-green-500/10 dark:text-green-200">
            All data operations are being routed through the server via WebSocket.
          </div>
        )}
      </CardContent>
    </Card>
  );
}
