"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { toast } from "sonner";

import { APP_VERSION } from "@/components/frame/app-version";
import { ConnectingSplash } from "@/components/frame/splash";
import { useWs } from "@/components/frame/ws-provider";
import { AdminSetupCard } from "@/components/login/admin-setup-card";
import { returnPathFromLocation } from "@/components/login/return-path";
import { ServerForm } from "@/components/login/server-form";
import { SignInCard } from "@/components/login/sign-in-card";
import { AppLogger } from "@/lib/logger";
import { askNativeStatus, configuredServerUrl, saveServerAddress } from "@/lib/native-connection";
import * as ServerApi from "@/lib/server-api";
import { wsClient } from "@/lib/ws-client";

export const NATIVE_STATUS_QUESTIONS = 10;
export const NATIVE_STATUS_INTERVAL_MS = 1000;

type CardKind = "server" | "setup" | "signin";

const CANCELLED = "Connection cancelled";

export function LoginView() {
  const router = useRouter();
  const { status } = useWs();
  const [mounted, setMounted] = useState(false);
  const [initialising, setInitialising] = useState(true);
  const [waitingNative, setWaitingNative] = useState(false);
  const [splashUrl, setSplashUrl] = useState<string | null>(null);
  const [card, setCard] = useState<CardKind>("signin");
  const [showServerForm, setShowServerForm] = useState(false);
  const [address, setAddress] = useState("");
  const [connecting, setConnecting] = useState(false);
  const [busy, setBusy] = useState(false);
  const target = useRef("/");
  const started = useRef(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const showServer = (prefill: string) => {
    setAddress(prefill);
    setShowServerForm(true);
  };

  const chooseCardByAdmin = async () => {
    const hasAdmin = await ServerApi.checkAdmin();
    setCard(hasAdmin ? "signin" : "setup");
  };

  useEffect(() => {
    setMounted(true);
    if (started.current) return;
    started.current = true;
    target.current = returnPathFromLocation(window.location.search);

    // The address being tried: a later failure shows it again rather than an empty box.
    let tried = "";
    const startUp = async () => {
      try {
        if (!wsClient.status.connected) {
          const serverUrl = configuredServerUrl(await ServerApi.getAppConfig());
          tried = serverUrl ?? "";
          if (serverUrl === null) {
            showServer("");
            return;
          }
          setSplashUrl(serverUrl);
          setWaitingNative(true);
          await askNativeStatus({
            questions: NATIVE_STATUS_QUESTIONS,
            intervalMs: NATIVE_STATUS_INTERVAL_MS,
            waitAfterLast: false,
          });
          setWaitingNative(false);
          const native = await ServerApi.getServerConnectionStatus();
          if (!native?.connected) {
            showServer(native?.url ?? serverUrl);
            return;
          }
          try {
            await wsClient.connect(serverUrl);
          } catch (err) {
            AppLogger.error("Failed to connect frontend WebSocket:", err);
            toast.error("Server connected but WebSocket handshake failed.");
            showServer(serverUrl);
            return;
          }
        }
        await chooseCardByAdmin();
      } catch (err) {
        AppLogger.error("Failed to initialize login page", err);
        setWaitingNative(false);
        toast.error(ServerApi.formatError(err));
        showServer(wsClient.status.url ?? tried);
      }
    };

    void startUp().finally(() => {
      if (alive.current) setInitialising(false);
    });
  }, []);

  // Already signed in: leave for the target without any input.
  useEffect(() => {
    if (!mounted || initialising || !status.connected) return;
    let current = true;
    ServerApi.getCurrentUser()
      .then((user) => {
        if (current && alive.current && user) router.replace(target.current);
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [mounted, initialising, status.connected, router]);

  const connect = async () => {
    const trimmed = address.trim();
    if (!trimmed) {
      toast.error("Please enter a server URL");
      return;
    }
    setConnecting(true);
    try {
      await wsClient.connect(trimmed);
      toast.success("Connected to server!");
      const connectedUrl = wsClient.status.url;
      if (connectedUrl) {
        try {
          await saveServerAddress(connectedUrl);
        } catch (err) {
          AppLogger.warn("Failed to save config:", err);
        }
      }
      setShowServerForm(false);
      setInitialising(false);
      try {
        await chooseCardByAdmin();
      } catch {
        toast.success("Connected! Please restart the app to auto-connect on next startup.");
        setCard("signin");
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

  const cancelConnect = () => {
    wsClient.cancelConnect();
    setConnecting(false);
  };

  let body: ReactNode;
  if (!mounted || initialising || waitingNative) {
    body = waitingNative ? (
      <ConnectingSplash text="Connecting to server..." serverUrl={splashUrl} />
    ) : (
      <ConnectingSplash text="Initializing application..." />
    );
  } else if (showServerForm) {
    body = (
      <ServerForm
        address={address}
        onAddress={setAddress}
        connecting={connecting}
        onConnect={connect}
        onCancel={cancelConnect}
      />
    );
  } else if (card === "setup") {
    body = <AdminSetupCard busy={busy} setBusy={setBusy} onCreated={() => setCard("signin")} />;
  } else {
    body = <SignInCard busy={busy} setBusy={setBusy} onSignedIn={() => router.push(target.current)} />;
  }

  return (
    <div
      data-slot="login-page"
      className="flex w-full flex-col items-center justify-center p-4"
      style={{ minHeight: "calc(100vh / var(--app-zoom, 1))" }}
    >
      <div className="flex w-full flex-1 items-center justify-center">{body}</div>
      <p className="text-muted-foreground pt-4 pb-8 text-center text-xs">VELK v{APP_VERSION}</p>
    </div>
  );
}
