"use client";

import { useEffect, useState } from "react";

import { useWs } from "@/components/frame/ws-provider";
import { AppLogger } from "@/lib/logger";
import { tableIdOf } from "@/lib/records/kinds";
import * as ServerApi from "@/lib/server-api";

/**
 * Whether the signed-in user may delete records of a kind: asked while the page connection is up,
 * false when it is down, for a kind without a table, or when the question fails. A late answer
 * (after a newer question or after the table went away) is dropped.
 */
export function useDeletePermission(kind: string): boolean {
  const { status } = useWs();
  const connected = status.connected;
  const [allowed, setAllowed] = useState(false);
  useEffect(() => {
    const tableId = tableIdOf(kind);
    let current = true;
    if (!connected || !tableId) {
      setAllowed(false);
      return;
    }
    ServerApi.canUserDeleteRecord(tableId).then(
      (answer) => current && setAllowed(answer === true),
      (error) => {
        AppLogger.debug(`[useDeletePermission] Could not resolve delete rights for ${tableId}:`, error);
        if (current) setAllowed(false);
      },
    );
    return () => {
      current = false;
    };
  }, [kind, connected]);
  return allowed;
}
