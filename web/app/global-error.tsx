"use client";

import { GeistMono } from "geist/font/mono";
import { GeistSans } from "geist/font/sans";
import { useEffect } from "react";

import { errorViewContext } from "@/components/frame/error-context";
import { ErrorDisplay } from "@/components/frame/error-display";
import { AppLogger } from "@/lib/logger";
import "./globals.css";

export default function GlobalError({
  error,
  reset,
}: {
  error: Error & { digest?: string };
  reset: () => void;
}) {
  useEffect(() => {
    AppLogger.error("[global-error]", error);
  }, [error]);

  return (
    <html lang="en">
      <body className={`${GeistSans.variable} ${GeistMono.variable} antialiased`}>
        <div className="bg-background flex min-h-screen items-center justify-center">
          <ErrorDisplay
            title="Application Error"
            message={error.message || "A critical error occurred. Please reload the application."}
            context={errorViewContext("Critical Error: ", error)}
            onRetry={reset}
          />
        </div>
      </body>
    </html>
  );
}
