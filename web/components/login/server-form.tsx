import { Server, Wifi, XCircle } from "lucide-react";

import { LoginCard } from "@/components/login/login-card";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";

// Asks for the server's address when the window could not connect by itself.
export function ServerForm({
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
