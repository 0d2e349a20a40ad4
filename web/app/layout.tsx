import type { Metadata, Viewport } from "next";
import { GeistSans } from "geist/font/sans";
import { GeistMono } from "geist/font/mono";
import type { ReactNode } from "react";

import { ThemeProvider } from "@/components/theme-provider";
import { VIEW_DENSITY_SCRIPT } from "@/components/view-density";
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
        <ThemeProvider>{children}</ThemeProvider>
      </body>
    </html>
  );
}
