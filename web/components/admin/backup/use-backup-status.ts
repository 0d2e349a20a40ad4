"use client";

import { useCallback, useEffect, useRef, useState } from "react";

import { useReadAgain } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { appendPushedLog, DEFAULT_STATUS, isNewResult, mergeFetchedLog, type BackupLogState } from "@/lib/admin/backup";
import { isWriteUnknown, type BackupStatus } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { holdAnswer, takeAlong } from "@/lib/held-answer";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

/** The pushed results so far (a test's or a run's end), and the last one. */
export interface BackupResults {
  count: number;
  lastStatus: string | null;
}

// The job's status and log: the first answers, then every pushed change merged in. Log entries
// are accepted by seq, so one fetched and pushed is shown once. A result is news when the last
// status changes to it, or when a run ends carrying it (a second passing test may push the same
// "test-ok" as the first); a server that repeats the whole status with every step of a run
// brings no new result until that run ends.
export function useBackupStatus() {
  const [status, setStatus] = useState<BackupStatus>(DEFAULT_STATUS);
  const [log, setLog] = useState<BackupLogState>({ entries: [], lastSeq: 0 });
  const [results, setResults] = useState<BackupResults>({ count: 0, lastStatus: null });
  // A failed first read is shown as such, not as an idle job with an empty log.
  const [loadError, setLoadError] = useState<string | null>(null);
  const alive = useRef(true);
  // The status as merged so far, to tell a change of result from a repeat of it.
  const current = useRef<BackupStatus>(DEFAULT_STATUS);

  const load = useCallback(async () => {
    setLoadError(null);
    try {
      // The status waits for the log: progress pushed after it came is laid over it meanwhile.
      const held = holdAnswer(ServerApi.getBackupStatus(), (s, d) => (d && typeof d === "object" ? { ...s, ...d } : s), EVENTS.BACKUP_PROGRESS);
      const [s, entries] = await takeAlong(held, ServerApi.getBackupLogs(300));
      if (!alive.current) return;
      current.current = { ...DEFAULT_STATUS, ...s };
      setStatus(current.current);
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
      const before = current.current;
      const after: BackupStatus = { ...before, ...detail };
      current.current = after;
      setStatus(after);
      if (isNewResult(before, after)) setResults((r) => ({ count: r.count + 1, lastStatus: after.lastStatus ?? null }));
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

  // A run's progress and log pushed while the connection was down.
  useReadAgain("backup-status", load);

  const clear = useCallback(async () => {
    try {
      await ServerApi.clearBackupLogs();
      if (alive.current) setLog({ entries: [], lastSeq: 0 });
    } catch (err) {
      // The log stays as it was, and the refusal is said; an unanswered clear is told as such and,
      // once done after all, empties it as its answer would have (a read keeps the lines shown).
      logWriteError("Failed to clear the backup log:", err);
      toastWriteError(err);
      if (isWriteUnknown(err)) void err.settled.then((s) => s.kind === "done" && alive.current && setLog({ entries: [], lastSeq: 0 }));
    }
  }, []);

  return { status, log: log.entries, clear, results, loadError, retry: load };
}
