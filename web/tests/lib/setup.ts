// jsdom's own WebSocket trips over its Event class in Node; the ws package offers the same
// browser interface over real sockets. Unlike a browser, ws throws an "error" that nobody
// listens to (closing a socket still opening), so one listener is always kept.
import WebSocket from 'ws';

class BrowserLikeWebSocket extends WebSocket {
  constructor(url: string | URL, protocols?: string | string[]) {
    super(url, protocols);
    this.on('error', () => {});
  }
}

if (typeof window !== 'undefined') {
  (globalThis as unknown as { WebSocket: unknown }).WebSocket = BrowserLikeWebSocket;
}

// jsdom's FormData and Blob cannot travel through Node's fetch; take Node's own classes back,
// reached through a Response since jsdom hides the globals.
if (typeof window !== 'undefined') {
  const g = globalThis as unknown as { FormData: unknown; Blob: unknown };
  g.FormData = (await new Response(new URLSearchParams('a=1')).formData()).constructor;
  g.Blob = (await new Response('x').blob()).constructor;
}
