"use client";

import { Loader2, ShieldAlert } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

type Gate = "checking" | "admin" | "refused";

// An administrator's page: its content mounts, and so sends its first command, only once the
// signed-in user is known to be an administrator. The server refuses the writes all the same.
export function AdminOnly({ children }: { children: ReactNode }) {
  const [gate, setGate] = useState<Gate>("checking");

  useEffect(() => {
    let active = true;
    ServerApi.getCurrentUser()
      .then((user) => active && setGate(user?.role === "ADMIN" ? "admin" : "refused"))
      .catch((err) => {
        AppLogger.error("Failed to read the signed-in user:", err);
        if (active) setGate("refused");
      });
    return () => {
      active = false;
    };
  }, []);

  if (gate === "admin") return <>{children}</>;
  if (gate === "checking") {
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
