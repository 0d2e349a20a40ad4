// The page's one history cache: every history view of every table shares it.
import { toast } from "sonner";

import { readAgainWhile } from "@/components/frame/read-again";
import { AppLogger } from "@/lib/logger";
import { createHistoryCache } from "@/lib/records/history-cache";
import { formatError, getAuditLogs } from "@/lib/server-api";

export const pageHistoryCache = createHistoryCache({
  fetch: (kind, id) => getAuditLogs(kind, id),
  onError: (error) => {
    AppLogger.error("Failed to fetch history", error);
    toast.error(formatError(error));
  },
  target: () => (typeof window === "undefined" ? undefined : window),
});

// Changes made while the connection was down came with no push: every cell's history reads again.
if (typeof window !== "undefined") readAgainWhile("record-history", () => pageHistoryCache.invalidateAll);
