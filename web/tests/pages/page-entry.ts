// What the test page exposes: the real client and API layer, bundled for the browser.
import * as api from '../../lib/server-api';
import { wsClient } from '../../lib/ws-client';

(window as unknown as { velk: unknown }).velk = { api, wsClient };
