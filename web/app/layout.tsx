import type { Metadata, Viewport } from "next";
import { GeistMono } from "geist/font/mono";
import { GeistSans } from "geist/font/sans";
import type { ReactNode } from "react";

import { NotificationProvider } from "@/components/notifications/notification-provider";
import { RedirectProvider } from "@/components/frame/redirect-provider";
import { ServerConnectionIndicator } from "@/components/frame/server-connection-indicator";
import { WsProvider } from "@/components/frame/ws-provider";
import { RealTimeSync } from "@/components/frame/realtime-sync";
import { ThemeProvider } from "@/components/frame/theme-provider";
import { Toaster } from "@/components/ui/sonner";
import { UpdateBanner, UpdateProvider, UpdateRestartCountdown } from "@/components/updates";
import { VIEW_DENSITY_SCRIPT } from "@/components/frame/view-density";
import "./globals.css";

export const metadata: Metadata = {
  title: "VELK Transactions App",
  description: "Track VELK Transactions in real-time",
  icons: { icon: [{ url: "/favicon.ico", sizes: "256x256", type: "image/x-icon" }] },
};

export const viewport: Viewport = {
  width: "device-width",
  initialScale: 1,
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en" suppressHydrationWarning>
      <body className={`${GeistSans.variable} ${GeistMono.variable} antialiased`}>
        <script dangerouslySetInnerHTML={{ __html: VIEW_DENSITY_SCRIPT }} />
        <ThemeProvider>
          <WsProvider>
            <RedirectProvider>
              {/* Around every route, the login page's included: an offer carried by its connection
                  is seen, and signing out keeps a download or a ready installer. */}
              <UpdateProvider>
                <RealTimeSync />
                <NotificationProvider />
                <ServerConnectionIndicator />
                <UpdateBanner />
                <UpdateRestartCountdown />
                <main
                  data-slot="page-area"
                  className="flex flex-col"
                  style={{ minHeight: "calc(100vh / var(--app-zoom, 1))" }}
                >
                  {children}
                </main>
                <Toaster position="top-right" richColors closeButton />
              </UpdateProvider>
            </RedirectProvider>
          </WsProvider>
        </ThemeProvider>
      </body>
    </html>
  );
}
