// A failure as the row's toasts show it: the server's own text, whatever shape it came in.
import { formatError } from "@/lib/server-api";

export const SAVE_FAILED = "Save failed";

export function readableError(error: unknown): string {
  if (error && typeof error === "object" && !(error instanceof Error)) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message.trim() !== "") return message;
    return SAVE_FAILED;
  }
  const text = formatError(error).trim();
  return text === "" || text === "undefined" || text === "null" ? SAVE_FAILED : text;
}
