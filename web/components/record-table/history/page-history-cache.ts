// The page's one history cache: every history view of every table shares it.
import { toast } from "sonner";

import { readAgainWhile } from "@/lib/writes/read-again";
import { AppLogger } from "@/lib/logger";
import { createHistoryCache } from "@/lib/records/history-cache";
import { formatError, getAuditLogs, writeKey, type SettledWrite } from "@/lib/server-api";

export const pageHistoryCache = createHistoryCache({
  fetch: (kind, id) => getAuditLogs(kind, id),
  onError: (error) => {
    AppLogger.error("Failed to fetch history", error);
    toast.error(formatError(error));
  },
  target: () => (typeof window === "undefined" ? undefined : window),
});

// The records a write names (its record writes, documents and Tally flags); none for a write
// whose records it does not name (an undo).
const RECORD_THING = /^(?:record|tally):(BANK_PAYMENT|BANK_RECEIPT|BANK_DEPOSIT):([^:]+)/;
function recordsWritten({ command, params }: SettledWrite): [string, string][] {
  return writeKey(command, params)
    .split(" + ")
    .map((thing) => RECORD_THING.exec(thing))
    .filter((m): m is RegExpExecArray => m !== null)
    .map((m) => [m[1], m[2]]);
}

// Changes made while the connection was down came with no push: every cell's history reads again.
// A settled write's records read theirs again (a push of them does as well); every one only where
// the write names none.
if (typeof window !== "undefined") {
  readAgainWhile("record-history", (settled) => {
    // A new record has no history anyone read yet.
    if (settled?.command.startsWith("create_")) return null;
    const written = settled ? recordsWritten(settled) : [];
    if (written.length === 0) return pageHistoryCache.invalidateAll;
    return () => {
      for (const [kind, id] of written) pageHistoryCache.invalidate(kind, id);
    };
  });
}
