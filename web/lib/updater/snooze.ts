// The 24-hour "remind me later" of one version, kept in local storage.
import { STORAGE_KEYS } from "../constants";

export const SNOOZE_MS = 86_400_000;

export interface UpdateSnooze {
  version: string;
  until: number;
}

function storage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** The current snooze; a lapsed one is removed, a malformed one counts as none. */
export function readSnooze(now: number = Date.now()): UpdateSnooze | null {
  const s = storage();
  if (!s) return null;
  try {
    const raw = s.getItem(STORAGE_KEYS.UPDATE_SNOOZE);
    if (raw === null) return null;
    let parsed: unknown;
    try {
      parsed = JSON.parse(raw);
    } catch {
      return null;
    }
    const v = parsed as Partial<UpdateSnooze> | null;
    if (!v || typeof v.version !== "string" || typeof v.until !== "number") return null;
    if (v.until <= now) {
      s.removeItem(STORAGE_KEYS.UPDATE_SNOOZE);
      return null;
    }
    return { version: v.version, until: v.until };
  } catch {
    return null;
  }
}

export function snoozeVersion(version: string, now: number = Date.now()): void {
  try {
    storage()?.setItem(STORAGE_KEYS.UPDATE_SNOOZE, JSON.stringify({ version, until: now + SNOOZE_MS }));
  } catch {
    // a full or refused storage only loses the reminder
  }
}

export function clearSnooze(): void {
  try {
    storage()?.removeItem(STORAGE_KEYS.UPDATE_SNOOZE);
  } catch {
    // as above
  }
}
