"use client";

import { usePathname, useRouter, useSelectedLayoutSegment } from "next/navigation";
import { useEffect, useRef, useState, type ReactNode } from "react";

import { EVENTS } from "@/lib/constants";
import * as ServerApi from "@/lib/server-api";
import { wsClient } from "@/lib/ws-client";

export const RECONNECT_GRACE_MS = 5000;

const PUBLIC_PATHS = new Set(["/", "/login", "/m-upload", "/m-upload.html"]);

export function isPublicPath(path: string): boolean {
  return PUBLIC_PATHS.has(path) || path.startsWith("/api/auth/");
}

// A full load of a path that names no page renders the "/" page (no segment), which moves on
// to "/dashboard" at once; the guard checks where it lands.
export function isRootPageElsewhere(path: string, segment: string | null): boolean {
  return segment === null && path !== "/";
}

export function loginPathFor(path: string): string {
  return `/login?returnUrl=${encodeURIComponent(path)}`;
}

function GuardSpinner() {
  return (
    <div
      data-slot="guard-spinner"
      className="flex w-full items-center justify-center"
      style={{ minHeight: "calc(100vh / var(--app-zoom, 1))" }}
    >
      <div className="border-primary size-6 animate-spin rounded-full border-2 border-t-transparent" />
    </div>
  );
}

export function RedirectProvider({ children }: { children: ReactNode }) {
  const pathname = usePathname() ?? "/";
  const segment = useSelectedLayoutSegment();
  const passThrough = isRootPageElsewhere(pathname, segment);
  const router = useRouter();
  // The check runs per path; a new router object must not start another one.
  const routerRef = useRef(router);
  routerRef.current = router;
  // Set by the first page that passes and never cleared: later pages show while checked.
  const [allowed, setAllowed] = useState(false);
  const checkedPath = useRef<string | null>(null);

  useEffect(() => {
    const path = pathname;
    if (isPublicPath(path)) {
      checkedPath.current = path;
      setAllowed(true);
      return;
    }
    if (passThrough) return;

    let active = true;
    const redirect = () => {
      if (active) routerRef.current.push(loginPathFor(path));
    };

    const reconnecting = () => {
      const state = wsClient.status.state;
      return !wsClient.status.connected && (state === "reconnecting" || state === "connecting");
    };
    const check = async () => {
      // Whether the user was asked on a connection that was up, without the wait.
      let askedAtOnce = false;
      try {
        if (!wsClient.status.connected) {
          if (!reconnecting()) {
            redirect();
            return;
          }
          await wsClient.waitForConnection(RECONNECT_GRACE_MS);
          if (!active) return;
        } else askedAtOnce = true;
        const user = await ServerApi.getCurrentUser();
        if (!active) return;
        checkedPath.current = path;
        if (user) setAllowed(true);
        else redirect();
      } catch {
        // The connection dropped while the user was asked for: no answer, so no sign of being
        // signed out; asked again once it is back, as when the page opened while it was down.
        if (askedAtOnce && active && reconnecting()) return void check();
        redirect();
      }
    };

    void check();
    const onReconnected = () => {
      if (checkedPath.current === path) void check();
    };
    window.addEventListener(EVENTS.WS_RECONNECTED, onReconnected);
    return () => {
      active = false;
      window.removeEventListener(EVENTS.WS_RECONNECTED, onReconnected);
    };
  }, [pathname, passThrough]);

  if (isPublicPath(pathname) || allowed || passThrough) return <>{children}</>;
  return <GuardSpinner />;
}
