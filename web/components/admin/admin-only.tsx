"use client";

import { Loader2, ShieldAlert } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { LoadError } from "@/components/admin/settings/load-error";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

type Gate = { state: "checking" } | { state: "admin" } | { state: "refused" } | { state: "failed"; message: string };

// An administrator's page: its content mounts, and so sends its first command, only once the
// signed-in user is known to be an administrator. The server refuses the writes all the same.
// A read that failed says so, with Retry: it tells nothing about the user's role.
export function AdminOnly({ children }: { children: ReactNode }) {
  const [gate, setGate] = useState<Gate>({ state: "checking" });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let active = true;
    ServerApi.getCurrentUser()
      .then((user) => active && setGate({ state: user?.role === "ADMIN" ? "admin" : "refused" }))
      .catch((err) => {
        AppLogger.error("Failed to read the signed-in user:", err);
        if (active) setGate({ state: "failed", message: ServerApi.formatError(err) });
      });
    return () => {
      active = false;
    };
  }, [attempt]);

  const retry = () => {
    setGate({ state: "checking" });
    setAttempt((n) => n + 1);
  };

  if (gate.state === "admin") return <>{children}</>;
  if (gate.state === "failed") {
    return (
      <div data-slot="admin-gate" data-state="failed" className="mx-auto flex max-w-xl flex-col p-6">
        <LoadError what="the signed-in user" message={gate.message} onRetry={retry} />
      </div>
    );
  }
  if (gate.state === "checking") {
    return (
      <div data-slot="admin-gate" data-state="checking" className="flex h-64 items-center justify-center">
        <Loader2 className="text-muted-foreground size-6 animate-spin" />
      </div>
    );
  }
  return (
    <div data-slot="admin-gate" data-state="refused" className="flex h-64 flex-col items-center justify-center gap-2">
      <ShieldAlert className="text-muted-foreground size-10" />
      <p className="text-lg font-semibold">Admins only</p>
      <p className="text-muted-foreground text-sm">Ask an administrator to change these settings.</p>
    </div>
  );
}
