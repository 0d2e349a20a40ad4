// jsdom's own WebSocket trips over its Event class in Node; the ws package offers the same
// browser interface over real sockets.
import WebSocket from 'ws';

if (typeof window !== 'undefined') {
  (globalThis as unknown as { WebSocket: unknown }).WebSocket = WebSocket;
}
