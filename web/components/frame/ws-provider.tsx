"use client";

import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";

import { ConnectingSplash } from "@/components/frame/splash";
import { AppLogger } from "@/lib/logger";
import { askNativeStatus, configuredServerUrl, sleep } from "@/lib/native-connection";
import * as ServerApi from "@/lib/server-api";
import { wsClient, type ConnectionState } from "@/lib/ws-client";

export const NATIVE_STATUS_QUESTIONS = 15;
export const NATIVE_STATUS_INTERVAL_MS = 1000;
export const SETTLE_BEFORE_CONNECT_MS = 500;

interface WsContextValue {
  status: ConnectionState;
  ready: boolean;
}

const WsContext = createContext<WsContextValue | null>(null);

export function useWs(): WsContextValue {
  const value = useContext(WsContext);
  if (!value) throw new Error("useWs must be used inside WsProvider");
  return value;
}

// Waits for the native connection, then opens the page connection to the same address.
async function autoConnect(showServerUrl: (url: string) => void): Promise<void> {
  const serverUrl = configuredServerUrl(await ServerApi.getAppConfig());
  if (serverUrl === null) return;
  showServerUrl(serverUrl);
  if (wsClient.status.connected) return;

  const native = await askNativeStatus({
    questions: NATIVE_STATUS_QUESTIONS,
    intervalMs: NATIVE_STATUS_INTERVAL_MS,
    waitAfterLast: true,
  });
  if (!native?.connected) {
    AppLogger.warn("[WsProvider] Native side not connected in time; skipping auto-connect");
    return;
  }

  await sleep(SETTLE_BEFORE_CONNECT_MS);
  if (!wsClient.status.connected) {
    await wsClient.connect(serverUrl);
    AppLogger.info("[WsProvider] Page connection made automatically");
  }
}

export function WsProvider({ children }: { children: ReactNode }) {
  const [status, setStatus] = useState<ConnectionState>(() => wsClient.status);
  const [ready, setReady] = useState(false);
  const [serverUrl, setServerUrl] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => wsClient.subscribe((s) => setStatus({ ...s })), []);

  useEffect(() => {
    // Once per window, even when the effect runs twice.
    if (started.current) return;
    started.current = true;
    autoConnect(setServerUrl)
      .catch((err) => AppLogger.warn("[WsProvider] Auto-connect failed:", err))
      .finally(() => setReady(true));
  }, []);

  if (!ready) return <ConnectingSplash text="Connecting to server..." serverUrl={serverUrl} />;
  return <WsContext.Provider value={{ status, ready }}>{children}</WsContext.Provider>;
}
