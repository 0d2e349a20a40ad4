"use client";

import { useEffect } from "react";

import { errorViewContext } from "@/components/frame/error-context";
import { ErrorDisplay } from "@/components/frame/error-display";
import { AppLogger } from "@/lib/logger";

export default function PageError({
  error,
  reset,
}: {
  error: Error & { digest?: string };
  reset: () => void;
}) {
  useEffect(() => {
    AppLogger.error("[app/error]", error);
  }, [error]);

  return (
    <div className="flex flex-1 items-center justify-center" style={{ minHeight: "calc(100vh / var(--app-zoom, 1))" }}>
      <ErrorDisplay
        title="Page Error"
        message={error.message || "An unexpected error occurred while rendering this page."}
        context={errorViewContext("Error: ", error)}
        onRetry={reset}
      />
    </div>
  );
}
