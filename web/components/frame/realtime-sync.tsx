'use client';
// Relays the native DATA_CHANGED events as window events while the page connection was not up
// when this was first shown; changes this page caused itself are dropped.
import { useEffect, useRef } from 'react';

import { BRIDGE_WORD, listen, type UnlistenFn } from '@/lib/bridge';
import { EVENTS } from '@/lib/constants';
import { AppLogger } from '@/lib/logger';
import { CLIENT_ID, wsClient } from '@/lib/ws-client';

export function RealTimeSync(): null {
  const setUp = useRef(false);

  useEffect(() => {
    if (setUp.current) return;
    setUp.current = true;
    if (wsClient.status.connected) return;

    let unlisten: UnlistenFn | null = null;
    let unmounted = false;
    listen<unknown>(EVENTS.DATA_CHANGED, ({ payload }) => {
      const clientId = payload !== null && typeof payload === 'object' ? (payload as { client_id?: unknown }).client_id : undefined;
      if (clientId === CLIENT_ID) return;
      window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: payload }));
    }).then(
      (stop) => {
        // An unmount before the subscription answered ends it at once.
        if (unmounted) stop();
        else unlisten = stop;
      },
      (err) => AppLogger.error(`[RealTimeSync] Failed to setup ${BRIDGE_WORD} listener:`, err),
    );

    return () => {
      unmounted = true;
      unlisten?.();
      unlisten = null;
      setUp.current = false;
    };
  }, []);

  return null;
}

export default RealTimeSync;
