import { cleanup, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import type { TestServer } from '../../../tests/server/server.mjs';
import { RealTimeSync } from '../../components/frame/realtime-sync';
import { CLIENT_ID, wsClient } from '../../lib/ws-client';
import { type FakeBridge, installBridge, startServer, tick, until } from './helpers';

let bridge: FakeBridge;
let server: TestServer;
let seen: unknown[];
const record = (e: Event) => seen.push((e as CustomEvent).detail);

beforeAll(async () => {
  server = await startServer();
});

afterAll(async () => {
  wsClient.disconnect();
  await server.close();
});

beforeEach(() => {
  bridge = installBridge();
  seen = [];
  window.addEventListener('DATA_CHANGED', record);
});

afterEach(() => {
  cleanup();
  window.removeEventListener('DATA_CHANGED', record);
  wsClient.disconnect();
});

const listeners = () => bridge.listeners.get('DATA_CHANGED')?.size ?? 0;

describe('RealTimeSync', () => {
  it.each([
    ['a change by another page', { type: 'BANK_PAYMENT', client_id: 'other' }, true],
    ['a change without client_id', { type: 'BANK_PAYMENT' }, true],
    ['a null payload', null, true],
    ['a change by this page', { type: 'BANK_PAYMENT', client_id: CLIENT_ID }, false],
  ])('while the page connection is down relays %s', async (_name, payload, relayed) => {
    render(<RealTimeSync />);
    await until(() => listeners() === 1);
    bridge.emit('DATA_CHANGED', payload);
    expect(seen).toEqual(relayed ? [payload] : []);
  });

  it('stays on after the page connection comes up, and ends its subscription at unmount', async () => {
    const { unmount } = render(
      <StrictMode>
        <RealTimeSync />
      </StrictMode>,
    );
    await until(() => listeners() === 1);
    await wsClient.connect(server.wsUrl);
    bridge.emit('DATA_CHANGED', { id: 1 });
    expect(seen).toEqual([{ id: 1 }]);
    unmount();
    await tick();
    expect(listeners()).toBe(0);
  });

  it('never relays when the page connection was up at first show, even after it is lost', async () => {
    await wsClient.connect(server.wsUrl);
    render(<RealTimeSync />);
    await tick();
    wsClient.disconnect();
    bridge.emit('DATA_CHANGED', { id: 2 });
    expect(listeners()).toBe(0);
    expect(seen).toEqual([]);
  });

  it('logs one error line when the subscription fails', async () => {
    (window as unknown as { __VELK__: { listen: unknown } }).__VELK__.listen = () => Promise.reject('listen refused');
    render(<RealTimeSync />);
    await until(() => bridge.logLines('error').length === 1);
    expect(bridge.logLines('error')).toEqual(['[RealTimeSync] Failed to setup Native listener: listen refused']);
  });
});
