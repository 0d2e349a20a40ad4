// A create that went out and got no answer (the connection dropped, or the wait ran out) may be
// stored: it is never sent again blindly. Once connected again, the page reads its list again and
// the record is looked for there.
import { AppLogger } from "@/lib/logger";
import { findStoredCreate } from "@/lib/records/row";
import { wsClient } from "@/lib/ws-client";

import type { RecordListAccess } from "./record-list-context";

export const LOST_CREATE_NOTE = "It may have been stored: the list is checked once the connection is back.";
export const FOUND_STORED_NOTE = "It was stored before the connection dropped.";
export const NOT_STORED = "Not stored";
export const NOT_STORED_NOTE = "The server did not store it; save again to create it.";

const RETRY_MS = 2_000;

/** Resolves once the page connection is up (at once when it is). */
export function whenConnected(): Promise<void> {
  return new Promise((resolve) => {
    let off: (() => void) | null = null;
    let done = false;
    off = wsClient.subscribe((s) => {
      if (!s.connected || done) return;
      done = true;
      resolve();
      // The first call comes from inside subscribe, before `off` is known.
      if (off) off();
      else queueMicrotask(() => off?.());
    });
  });
}

/**
 * The record a lost create stored, once the list could be read again, or undefined when it is
 * not there (or the row went away meanwhile: `alive` false).
 */
export async function lookForStoredCreate(
  request: Record<string, unknown>,
  listedBefore: ReadonlySet<string>,
  list: RecordListAccess,
  alive: () => boolean,
): Promise<Record<string, unknown> | undefined> {
  for (;;) {
    await whenConnected();
    if (!alive()) return undefined;
    try {
      return findStoredCreate(request, await list.reload(), listedBefore);
    } catch (error) {
      AppLogger.warn("Could not read the list again after a lost create:", error);
      await new Promise((r) => setTimeout(r, RETRY_MS));
      if (!alive()) return undefined;
    }
  }
}
