// The worker the page's server sockets live in (see socket-relay.ts).
import { serveSockets, type ToRelay } from './socket-relay';

const handle = serveSockets((m) => self.postMessage(m));
self.onmessage = (e: MessageEvent<ToRelay>) => handle(e.data);
