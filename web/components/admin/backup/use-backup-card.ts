"use client";

import { useBackupSettings } from "./use-backup-settings";
import { useBackupStatus } from "./use-backup-status";

// Everything the backup card shows. The settings page holds it from its own first show, so the
// card's loads run beside the page's rather than after them.
export function useBackupCard() {
  const { status, log, clear, results, loadError: statusError, retry: retryStatus } = useBackupStatus();
  const settings = useBackupSettings(results);
  return { status, log, clear, statusError, retryStatus, settings };
}

export type BackupCardState = ReturnType<typeof useBackupCard>;
