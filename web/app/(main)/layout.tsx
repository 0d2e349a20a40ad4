import type { ReactNode } from "react";

import { ErrorBoundary } from "@/components/frame/error-boundary";
import { HeldScrollLock } from "@/components/frame/held-scroll-lock";
import { Navbar } from "@/components/nav/navbar";
import { ShortcutsProvider } from "@/components/nav/shortcuts-provider";
import { Sidebar } from "@/components/nav/sidebar";
import { YearProvider } from "@/lib/year";

// The working pages' frame: top bar, side navigation, working year and shortcuts.
export default function MainLayout({ children }: { children: ReactNode }) {
  return (
    <YearProvider>
      <ErrorBoundary title="Navigation Error" context="Main layout (navbar, sidebar, pages)">
        <ShortcutsProvider />
        <HeldScrollLock />
        <div
          data-slot="main-layout"
          className="flex flex-col overflow-hidden"
          style={{ height: "calc(100vh / var(--app-zoom, 1))" }}
        >
          <Navbar />
          <div className="flex min-h-0 flex-1">
            <Sidebar />
            <div data-slot="main-area" className="min-w-0 flex-1 overflow-y-auto">
              {children}
            </div>
          </div>
        </div>
      </ErrorBoundary>
    </YearProvider>
  );
}
