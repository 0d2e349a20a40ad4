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

// jsdom's FormData, Blob and File cannot travel through Node's fetch; take Node's own classes
// back, reached through a Response since jsdom hides the globals.
if (typeof window !== 'undefined') {
  const g = globalThis as unknown as { FormData: unknown; Blob: unknown; File: unknown };
  const form = await new Response(new URLSearchParams('a=1')).formData();
  g.FormData = form.constructor;
  g.Blob = (await new Response('x').blob()).constructor;
  form.set('f', new (g.Blob as typeof Blob)([]), 'f');
  g.File = (form.get('f') as object).constructor;
}
