// A file's tests against a seeded test server, with the client connected and signed in as Admin
// through the real API layer, and the bridge stand-in's calls and the server's scripts cleared
// before each test.
import { afterAll, beforeAll, beforeEach } from 'vitest';

import type { TestServer } from '../../../tests/server/server.mjs';
import * as api from '../../lib/server-api';
import { wsClient } from '../../lib/ws-client';
import { type FakeBridge, installBridge, startServer } from './helpers';

export interface SignedIn {
  readonly server: TestServer;
  readonly bridge: FakeBridge;
}

export function signedInSuite(): SignedIn {
  let server: TestServer | undefined;
  let bridge: FakeBridge | undefined;
  beforeAll(async () => {
    bridge = installBridge();
    server = await startServer({ seed: true });
    await wsClient.connect(server.wsUrl);
    await api.login('1234');
  });
  afterAll(async () => {
    wsClient.disconnect();
    await server?.close();
  });
  beforeEach(() => {
    bridge!.calls.length = 0;
    server!.clearScripts();
  });
  return {
    get server() {
      return server!;
    },
    get bridge() {
      return bridge!;
    },
  };
}
