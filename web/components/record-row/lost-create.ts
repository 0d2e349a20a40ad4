"use client";
// A create that went out and got no answer (the connection dropped, or the wait ran out) may be
// stored: it is never sent again blindly. Once connected again, the page reads its list again and
// the record is looked for there.
import { useRef } from "react";
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import { findStoredCreate } from "@/lib/records/row";
import { isUnanswered, wsClient } from "@/lib/ws-client";

import { readableError } from "./errors";
import { useRecordList, type RecordListAccess } from "./record-list-context";
import type { RowValues } from "./types";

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

/** What the lost-create check asks of the row it serves. */
export interface LostCreateRow {
  /** Whether the row is still open: a closed or unmounted row looks for nothing more. */
  alive(): boolean;
  /** The lookup has told: the row stops showing that it saves. */
  ended(): void;
  /** The list holds the record the lost create stored: the row takes it, saved with the values `sent`. */
  found(record: Record<string, unknown>, sent: RowValues): void;
}

/** One save's watch over the create it may send. */
export interface CreateWatch {
  /** Goes to the send as it creates: notes the request and the ids listed as it goes out. */
  creating(request: Record<string, unknown>): void;
  /**
   * Of the save's failure: true when it left a create that may be stored (the row is told, and
   * the list is looked up once connected), false when the failure is the row's to show.
   */
  lost(error: unknown, sent: RowValues): boolean;
}

export interface LostCreateCheck {
  /** The lookup under way, which the next save waits for before it sends anything; null when none. */
  pending(): Promise<void> | null;
  /** The watch of a save about to send. */
  watch(): CreateWatch;
}

/**
 * A row's check for its creates whose answers were lost. The lost create is looked for once
 * connected again: found, the row takes it as its saved record; not found, the next save creates it.
 */
export function useLostCreate(noun: string, row: LostCreateRow): LostCreateCheck {
  const list = useRecordList();
  const listRef = useRef(list);
  listRef.current = list;
  const rowRef = useRef(row);
  rowRef.current = row;
  const lookup = useRef<Promise<void> | null>(null);

  const settle = async (request: Record<string, unknown>, listedBefore: ReadonlySet<string>, sent: RowValues) => {
    const access = listRef.current;
    const alive = () => rowRef.current.alive();
    const found = access ? await lookForStoredCreate(request, listedBefore, access, alive) : undefined;
    lookup.current = null;
    if (!alive()) return;
    rowRef.current.ended();
    if (!found) {
      toast(NOT_STORED, { description: NOT_STORED_NOTE });
      return;
    }
    AppLogger.info(`Created ${noun} (stored before the connection dropped)`);
    toast.success("Created", { description: FOUND_STORED_NOTE });
    rowRef.current.found(found, sent);
  };

  return {
    pending: () => lookup.current,
    watch: () => {
      let created: { request: Record<string, unknown>; listedBefore: ReadonlySet<string> } | null = null;
      return {
        creating: (request) => {
          created = { request, listedBefore: listRef.current?.listedIds() ?? new Set() };
        },
        lost: (error, sent) => {
          if (!created || !isUnanswered(error)) return false;
          toast.error(readableError(error), { description: LOST_CREATE_NOTE });
          lookup.current = settle(created.request, created.listedBefore, sent);
          return true;
        },
      };
    },
  };
}
