"use client";

import { Lock, Server, Shield, User, Wifi, XCircle } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";

import { APP_VERSION } from "@/components/frame/app-version";
import { ConnectingSplash } from "@/components/frame/splash";
import { useWs } from "@/components/frame/ws-provider";
import { pinInput } from "@/components/login/pin";
import { returnPathFromLocation } from "@/components/login/return-path";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";
import { formatError } from "@/lib/server-api";
import { wsClient } from "@/lib/ws-client";

export const NATIVE_STATUS_QUESTIONS = 10;
export const NATIVE_STATUS_INTERVAL_MS = 1000;

type CardKind = "server" | "setup" | "signin";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const CANCELLED = "Connection cancelled";

// Saves only the address; the configuration's other values are read first and kept.
async function saveServerAddress(serverUrl: string): Promise<void> {
  const config = await ServerApi.getAppConfig();
  await ServerApi.saveAppConfig(
    serverUrl,
    config?.db_path ?? null,
    config?.attachments_path ?? null,
    config?.logs_dir ?? null,
    config?.silent_update ?? undefined,
  );
}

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
  const [pin, setPin] = useState("");
  const [adminName, setAdminName] = useState("");
  const [adminPin, setAdminPin] = useState("");
  const [confirmPin, setConfirmPin] = useState("");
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

    const startUp = async () => {
      try {
        if (!wsClient.status.connected) {
          const config = await ServerApi.getAppConfig();
          const serverUrl = config?.server_url;
          if (!serverUrl) {
            showServer("");
            return;
          }
          setSplashUrl(serverUrl);
          setWaitingNative(true);
          let native = await ServerApi.getServerConnectionStatus();
          for (let asked = 1; !native?.connected && asked < NATIVE_STATUS_QUESTIONS; asked++) {
            await sleep(NATIVE_STATUS_INTERVAL_MS);
            native = await ServerApi.getServerConnectionStatus();
          }
          setWaitingNative(false);
          native = await ServerApi.getServerConnectionStatus();
          if (!native?.connected) {
            showServer(native?.url || serverUrl || "");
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
        showServer("");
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

  const signIn = async (e: FormEvent) => {
    e.preventDefault();
    if (pin.length !== 4) {
      toast.error("Please enter a 4-digit PIN");
      return;
    }
    setBusy(true);
    try {
      const user = await ServerApi.login(pin);
      toast.success(`Welcome back, ${user?.name}!`);
      router.push(target.current);
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const createAdmin = async (e: FormEvent) => {
    e.preventDefault();
    if (!adminName.trim()) {
      toast.error("Please enter your name");
      return;
    }
    if (adminPin.length !== 4) {
      toast.error("PIN must be exactly 4 digits");
      return;
    }
    if (adminPin !== confirmPin) {
      toast.error("PINs do not match");
      return;
    }
    setBusy(true);
    try {
      const user = await ServerApi.setupAdmin({ name: adminName, pin: adminPin });
      toast.success(`Admin account created for ${user?.name}!`);
      setCard("signin");
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      if (alive.current) setBusy(false);
    }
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
    body = (
      <LoginCard icon={<Shield />} title="Create Admin Account" description="No admin users found. Create the first admin account.">
        <form onSubmit={createAdmin} className="flex flex-col gap-4">
          <Field id="adminName" label="Your Name" icon={<User />}>
            <Input
              id="adminName"
              required
              placeholder="Enter your name"
              value={adminName}
              onChange={(e) => setAdminName(e.target.value)}
              className="pl-9"
            />
          </Field>
          <Field id="adminPin" label="4-Digit PIN" icon={<Lock />}>
            <PinInput id="adminPin" placeholder="Enter 4-digit PIN" value={adminPin} onChange={setAdminPin} className="pl-9" />
          </Field>
          <Field id="confirmPin" label="Confirm PIN" icon={<Lock />}>
            <PinInput id="confirmPin" placeholder="Confirm 4-digit PIN" value={confirmPin} onChange={setConfirmPin} className="pl-9" />
          </Field>
          <Button type="submit" className="w-full" disabled={busy}>
            {busy ? "Creating..." : "Create Admin Account"}
          </Button>
        </form>
      </LoginCard>
    );
  } else {
    body = (
      <LoginCard icon={<Lock />} title="Sign In" description="Enter your 4-digit PIN to continue">
        <form onSubmit={signIn} className="flex flex-col gap-4">
          <div className="flex flex-col gap-2">
            <Label htmlFor="pin">4-Digit PIN</Label>
            <PinInput
              id="pin"
              autoFocus
              placeholder="Enter 4-digit PIN"
              value={pin}
              onChange={setPin}
              className="h-12 text-center text-2xl tracking-[0.5em] placeholder:text-sm placeholder:tracking-normal md:text-2xl"
            />
          </div>
          <Button type="submit" className="w-full" disabled={busy}>
            {busy ? "Signing in..." : "Sign In"}
          </Button>
        </form>
      </LoginCard>
    );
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

function LoginCard({
  icon,
  title,
  description,
  children,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <Card className="w-full max-w-md">
      <CardHeader className="justify-items-center text-center">
        <div className="bg-primary/10 text-primary mb-2 flex size-12 items-center justify-center rounded-full [&>svg]:size-6">
          {icon}
        </div>
        <CardTitle className="text-2xl">{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

function Field({ id, label, icon, children }: { id: string; label: string; icon: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      <div className="relative">
        <span className="text-muted-foreground pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 [&>svg]:size-4">
          {icon}
        </span>
        {children}
      </div>
    </div>
  );
}

function ServerForm({
  address,
  onAddress,
  connecting,
  onConnect,
  onCancel,
}: {
  address: string;
  onAddress: (value: string) => void;
  connecting: boolean;
  onConnect: () => void;
  onCancel: () => void;
}) {
  const blank = address.trim() === "";
  return (
    <LoginCard
      icon={<Server />}
      title="Server Connection"
      description="Could not automatically connect to the server. Enter your server address below."
    >
      <div className="flex flex-col gap-4">
        <div className="flex flex-col gap-2">
          <Label htmlFor="serverUrl">Server URL</Label>
          <Input
            id="serverUrl"
            className="font-mono"
            placeholder="192.168.1.10:2577"
            value={address}
            onChange={(e) => onAddress(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !blank && !connecting) onConnect();
            }}
          />
          <p className="text-muted-foreground text-xs leading-relaxed">
            The IP and port of your VELK server. The <code className="bg-muted rounded px-1">ws://</code> or{" "}
            <code className="bg-muted rounded px-1">wss://</code> prefix and the{" "}
            <code className="bg-muted rounded px-1">/ws</code> path are added automatically. Host names under
            the Tailscale VPN&apos;s <code className="bg-muted rounded px-1">.ts.net</code> domain use{" "}
            <code className="bg-muted rounded px-1">wss://</code> by default (Tailscale TLS).
          </p>
        </div>
        {connecting ? (
          <Button variant="destructive" className="w-full" onClick={onCancel}>
            <XCircle />
            Cancel
          </Button>
        ) : (
          <Button className="w-full" onClick={onConnect} disabled={blank}>
            <Wifi />
            Connect to Server
          </Button>
        )}
        <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-xs text-amber-900 dark:border-amber-500/40 dark:bg-amber-500/10 dark:text-amber-200">
          Make sure the VELK server is running and accessible. Enter the server address and PIN configured by
          your administrator.
        </div>
      </div>
    </LoginCard>
  );
}

/** A PIN field: masked, numeric keyboard, digits only. */
function PinInput({
  onChange,
  ...props
}: { id: string; placeholder: string; value: string; onChange: (pin: string) => void; className?: string; autoFocus?: boolean }) {
  return (
    <Input
      {...props}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      required
      onChange={(e) => onChange(pinInput(e.target.value))}
    />
  );
}
