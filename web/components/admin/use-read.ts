"use client";

import { useCallback, useEffect, useRef, useState } from "react";

import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";

/** Where the read behind a form stands: out, failed (with its text), or done. */
export type ReadPhase = "reading" | "failed" | "read";

export interface Read {
  phase: ReadPhase;
  /** The failure's text while failed. */
  error: string | null;
  /** The read has succeeded: only now may the form write over what it read. */
  ready: boolean;
  /** The first attempt has not ended yet. */
  first: boolean;
  retry: () => void;
}

// The read a form would write over. `read` applies what it got (while `current()` holds) and
// throws on failure; until it has succeeded, the form's write buttons stay off and its fields are not shown. Retry puts the
// form back to reading; only the newest attempt may answer.
export function useRead(read: (current: () => boolean) => Promise<void>, logPrefix: string): Read {
  const [phase, setPhase] = useState<ReadPhase>("reading");
  const [error, setError] = useState<string | null>(null);
  const [first, setFirst] = useState(true);
  const ticket = useRef(0);
  const latest = useRef(read);
  latest.current = read;

  const run = useCallback(async () => {
    const mine = ++ticket.current;
    setPhase("reading");
    setError(null);
    try {
      await latest.current(() => mine === ticket.current);
      if (mine !== ticket.current) return;
      setPhase("read");
    } catch (err) {
      AppLogger.error(logPrefix, err);
      if (mine !== ticket.current) return;
      setError(ServerApi.formatError(err));
      setPhase("failed");
    } finally {
      if (mine === ticket.current) setFirst(false);
    }
  }, [logPrefix]);

  useEffect(() => {
    void run();
    // An answer after the form closed is dropped.
    return () => {
      ticket.current += 1;
    };
  }, [run]);

  return { phase, error, ready: phase === "read", first, retry: () => void run() };
}
