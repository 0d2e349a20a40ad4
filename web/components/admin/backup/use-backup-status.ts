"use client";

import { useCallback, useEffect, useRef, useState } from "react";

import { appendPushedLog, DEFAULT_STATUS, mergeFetchedLog, type BackupLogState } from "@/lib/admin/backup";
import type { BackupStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

/** The pushed results so far (a test's or a run's end), and the last one. */
export interface BackupResults {
  count: number;
  lastStatus: string | null;
}

// The job's status and log: the first answers, then every pushed change merged in. Log entries
// are accepted by seq, so one fetched and pushed is shown once. Each pushed result is counted:
// a second passing test pushes the same lastStatus as the first.
export function useBackupStatus() {
  const [status, setStatus] = useState<BackupStatus>(DEFAULT_STATUS);
  const [log, setLog] = useState<BackupLogState>({ entries: [], lastSeq: 0 });
  const [results, setResults] = useState<BackupResults>({ count: 0, lastStatus: null });
  // A failed first read is shown as such, not as an idle job with an empty log.
  const [loadError, setLoadError] = useState<string | null>(null);
  const alive = useRef(true);

  const load = useCallback(async () => {
    setLoadError(null);
    try {
      const [s, entries] = await Promise.all([ServerApi.getBackupStatus(), ServerApi.getBackupLogs(300)]);
      if (!alive.current) return;
      setStatus({ ...DEFAULT_STATUS, ...s });
      setLog((old) => mergeFetchedLog(old, Array.isArray(entries) ? entries : []));
    } catch (err) {
      AppLogger.error("Failed to load backup status:", err);
      if (alive.current) setLoadError(ServerApi.formatError(err));
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void load();
    const onProgress = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (!detail || typeof detail !== "object") return;
      setStatus((s) => ({ ...s, ...detail }));
      const result = (detail as BackupStatus).lastStatus;
      if (typeof result === "string" && result !== "") setResults((r) => ({ count: r.count + 1, lastStatus: result }));
    };
    const onLog = (e: Event) => {
      const detail = (e as CustomEvent).detail;
      if (detail) setLog((old) => appendPushedLog(old, detail));
    };
    window.addEventListener(EVENTS.BACKUP_PROGRESS, onProgress);
    window.addEventListener(EVENTS.BACKUP_LOG, onLog);
    return () => {
      alive.current = false;
      window.removeEventListener(EVENTS.BACKUP_PROGRESS, onProgress);
      window.removeEventListener(EVENTS.BACKUP_LOG, onLog);
    };
  }, [load]);

  const clear = useCallback(async () => {
    try {
      await ServerApi.clearBackupLogs();
      if (alive.current) setLog({ entries: [], lastSeq: 0 });
    } catch {
      // The log stays as it was.
    }
  }, []);

  return { status, log: log.entries, clear, results, loadError, retry: load };
}
