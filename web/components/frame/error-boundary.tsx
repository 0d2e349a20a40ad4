"use client";

import { Component, type ErrorInfo, type ReactNode } from "react";

import { ErrorDisplay } from "@/components/frame/error-display";
import { AppLogger } from "@/lib/logger";

interface Props {
  title?: string;
  context?: string;
  children: ReactNode;
}

interface State {
  hasError: boolean;
  error: Error | null;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: Error): State {
    return { hasError: true, error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    AppLogger.error("[ErrorBoundary]", error, info.componentStack ?? "");
  }

  private retry = () => this.setState({ hasError: false, error: null });

  render() {
    if (!this.state.hasError) return this.props.children;
    const error = this.state.error;
    return (
      <div className="flex min-h-[400px] items-center justify-center">
        <ErrorDisplay
          title={this.props.title ?? "Something went wrong"}
          message={error?.message || "An unexpected error occurred"}
          context={this.props.context ?? error?.name}
          onRetry={this.retry}
        />
      </div>
    );
  }
}
