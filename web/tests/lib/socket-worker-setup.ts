// Runs the connection tests again with the sockets in the socket worker: a stand-in for the
// page's Worker that hosts the worker's relay over a real message channel (each message a task of
// its own, copied as a worker's are), here in the test's thread.
import { MessageChannel } from 'node:worker_threads';

import { serveSockets, type FromRelay, type ToRelay } from '../../lib/ws/socket-relay';

export class RelayWorker {
  onmessage: ((e: { data: FromRelay }) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  private readonly page;
  private readonly relay;

  constructor() {
    const { port1, port2 } = new MessageChannel();
    this.page = port1;
    this.relay = port2;
    const handle = serveSockets((m) => port2.postMessage(m));
    port2.on('message', (m: ToRelay) => handle(m));
    port1.on('message', (data: FromRelay) => this.onmessage?.({ data }));
    // The channel does not keep a finished test run alive.
    port1.unref();
    port2.unref();
  }

  postMessage(m: ToRelay): void {
    this.page.postMessage(m);
  }

  terminate(): void {
    this.page.close();
    this.relay.close();
  }
}

(globalThis as unknown as { Worker: unknown }).Worker = RelayWorker;
