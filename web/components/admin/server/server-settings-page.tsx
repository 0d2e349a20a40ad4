"use client";

import { Loader2, Save, Server, Wifi, XCircle } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { ConnectionStatusCard } from "@/components/admin/server/connection-status-card";
import { LoadError, ReadPending } from "@/components/admin/settings/load-error";
import { useRead } from "@/components/admin/use-read";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { addressToSave } from "@/lib/admin/server-address";
import { AppLogger } from "@/lib/logger";
import { saveServerAddress } from "@/lib/native-connection";
import * as ServerApi from "@/lib/server-api";
import { wsClient, type ConnectionState } from "@/lib/ws-client";

const CANCELLED = "Connection cancelled";
const code = (text: string) => <code className="bg-muted rounded px-1">{text}</code>;

export function ServerSettingsPage() {
  const [address, setAddress] = useState("");
  const [saving, setSaving] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [status, setStatus] = useState<ConnectionState>(() => ({ ...wsClient.status }));
  const alive = useRef(true);

  // Saving stays off until the configuration has been read: nothing is saved over it unseen.
  const read = useRead(async (current) => {
    try {
      const config = await ServerApi.getAppConfig();
      if (current()) setAddress(typeof config?.server_url === "string" ? config.server_url : "");
    } catch (err) {
      if (current()) toastWriteError(err);
      throw err;
    }
  }, "Failed to load app config:");

  useEffect(() => {
    alive.current = true;
    const unsubscribe = wsClient.subscribe((s) => setStatus({ ...s }));
    return () => {
      alive.current = false;
      unsubscribe();
    };
  }, []);

  const connected = status.state === "connected";
  const busy = status.state === "connecting" || status.state === "reconnecting";
  const blank = address.trim() === "";

  const connect = async () => {
    setConnecting(true);
    try {
      await wsClient.connect(address.trim());
      toast.success("Connected to server successfully");
      // The address the connection ended up with, after a probe when the box held a bare host.
      const reached = wsClient.status.url ?? addressToSave(address);
      try {
        await saveServerAddress(reached);
      } catch (err) {
        AppLogger.warn("Failed to save config:", err);
      }
    } catch (err) {
      const message = err instanceof Error ? err.message : "Connection failed";
      if (message !== CANCELLED) {
        toast.error(message);
        wsClient.cancelConnect();
      }
    } finally {
      if (alive.current) setConnecting(false);
    }
  };

  const cancel = () => {
    wsClient.cancelConnect();
    setConnecting(false);
  };

  const disconnect = () => {
    wsClient.disconnect();
    setStatus((s) => ({ ...s, state: "disconnected", connected: false, error: null }));
    toast.success("Disconnected from server");
  };

  const save = async () => {
    if (!read.ready) return;
    setSaving(true);
    try {
      await saveServerAddress(addressToSave(address));
      toast.success("Configuration saved successfully");
    } catch (err) {
      logWriteError("Failed to save config:", err);
      toastWriteError(err);
    } finally {
      if (alive.current) setSaving(false);
    }
  };

  if (read.first) {
    return (
      <div data-slot="page-loading" className="flex h-64 items-center justify-center">
        <Loader2 className="text-muted-foreground size-6 animate-spin" />
      </div>
    );
  }

  return (
    <div data-slot="server-settings" className="flex max-w-3xl flex-col gap-6 p-6">
      <h1 className="text-2xl font-semibold">Server Connection</h1>
      {read.phase === "failed" && <LoadError what="the saved configuration" message={read.error ?? ""} onRetry={read.retry} />}
      {read.phase === "reading" && <ReadPending text="Loading the saved configuration…" />}
      <ConnectionStatusCard status={status} address={address} />
      <Card>
        <CardHeader>
          <CardTitle>Server Configuration</CardTitle>
          <CardDescription>Configure the VELK server this client connects to</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <Label htmlFor="serverUrl">Server URL</Label>
          <Input
            id="serverUrl"
            className="font-mono"
            placeholder="e.g. 192.168.1.10:2577"
            value={address}
            // A read still out would replace what is typed.
            disabled={connected || read.phase === "reading"}
            onChange={(e) => setAddress(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !blank && !connected && !busy) void connect();
            }}
          />
          <p className="text-muted-foreground text-xs leading-relaxed">
            The IP address and port of your VELK server. The {code("ws://")} or {code("wss://")} prefix and{" "}
            {code("/ws")} path are added automatically. Host names under the Tailscale VPN&apos;s {code(".ts.net")} domain
            use {code("wss://")} by default (Tailscale TLS).
          </p>
          <div className="flex gap-2">
            {busy ? (
              <>
                <Button variant="destructive" onClick={disconnect}>
                  <XCircle /> Disconnect
                </Button>
                <Button variant="outline" onClick={cancel}>
                  Cancel
                </Button>
              </>
            ) : connected ? (
              <Button variant="destructive" onClick={disconnect}>
                <XCircle /> Disconnect
              </Button>
            ) : (
              <Button onClick={() => void connect()} disabled={connecting || blank}>
                {connecting ? <Loader2 className="animate-spin" /> : <Wifi />}
                {connecting ? "Connecting…" : "Connect"}
              </Button>
            )}
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Persist Configuration</CardTitle>
          <CardDescription>Save the current settings so they survive app restarts</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <p className="text-sm">
            Saving the configuration will persist the server URL. The app will use these settings on next startup.
          </p>
          <div className="bg-muted/40 flex items-center gap-2 rounded-md border p-3 font-mono text-sm">
            <Server className="size-4 shrink-0" />
            {!read.ready ? (
              <span className="text-muted-foreground font-sans">The saved address has not been read</span>
            ) : blank ? (
              <span className="text-muted-foreground font-sans">No server configured</span>
            ) : (
              address
            )}
          </div>
          <div>
            <Button onClick={() => void save()} disabled={saving || !read.ready}>
              {saving ? <Loader2 className="animate-spin" /> : <Save />}
              {saving ? "Saving..." : "Save Configuration"}
            </Button>
          </div>
        </CardContent>
      </Card>
    </div>
  );
}
