"use client";
// A new row's serial number is the server's to give: it comes after the row opens, and is no
// change of the user's unless the kind says so. One read while the connection was down, or before
// it went down, may be another record's by the time the row is created: it is read again once the
// connection is back and before the create goes, and the user is told when it moved.
import { useEffect, useId, useRef } from "react";
import { toast } from "sonner";

import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";
import { wsClient } from "@/lib/ws-client";

import type { RecordRowKind, RowValues } from "./types";

const json = (v: unknown) => JSON.stringify(v);

export const SERIAL_UNREAD = "The serial number could not be read";
export const SERIAL_MOVED = "The serial number moved";

interface SerialRow {
  values: { readonly current: RowValues };
  snapshot: { current: string };
  setValues: (next: RowValues) => void;
  /** Whether the row's record is still to be created, and no create of it is out. */
  creates: () => boolean;
}

/** Answers what a create awaits first: the serial read again, when the one the row holds may be taken (else null). */
export function useNextSerial(isNew: boolean, kind: RecordRowKind, year: number, row: SerialRow): () => Promise<void> | null {
  // The serial read last (null: none yet), whether it may be taken (not read yet, or the
  // connection went down since), and the read under way.
  const serial = useRef<{ read: string | null; stale: boolean; reading: Promise<void> | null }>({ read: null, stale: true, reading: null });
  const unreadNote = `serial-${useId()}`;
  // A row gone from the page with its create still to go is told too.
  const wanted = () => isNew && row.creates();

  const read = (): Promise<void> => {
    const s = serial.current;
    s.reading ??= ServerApi.getNextSlNo(kind.kind, year)
      .then(
        (slNo) => {
          if (!wanted()) return;
          const before = s.read;
          const now = String(slNo);
          s.read = now;
          s.stale = false;
          toast.dismiss(unreadNote);
          if (before !== null && before !== now) {
            toast.info(SERIAL_MOVED, {
              description: `Another record was given serial number ${before} while the connection was down: the new ${kind.noun} is saved as ${now}.`,
              duration: 10_000,
            });
          }
          if (!kind.serialIsChange) row.snapshot.current = json({ ...JSON.parse(row.snapshot.current), slNo: now });
          row.setValues({ ...row.values.current, slNo: now });
        },
        (error) => {
          AppLogger.error("Failed to fetch next slNo:", error);
          if (!wanted()) return;
          toast.warning(SERIAL_UNREAD, {
            id: unreadNote,
            description: `It is read again once the connection is back, before the new ${kind.noun} is saved.`,
            duration: Infinity,
          });
        },
      )
      .finally(() => (s.reading = null));
    return s.reading;
  };

  useEffect(() => {
    if (!isNew) return;
    void read();
    let down = false;
    const off = wsClient.subscribe((status) => {
      if (!status.connected) {
        down = true;
        serial.current.stale = true;
      } else if (down) {
        down = false;
        if (wanted()) void read();
      }
    });
    return () => {
      off();
      toast.dismiss(unreadNote);
    };
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  return () => {
    if (!wanted()) return null;
    return serial.current.reading ?? (serial.current.stale ? read() : null);
  };
}
