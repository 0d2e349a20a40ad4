// Address rules of the page connection. Pure: nothing here reads the client's state.

// An address with a scheme is connected to directly; anything else is a bare host to probe.
export function hasScheme(input: string): boolean {
  return /^(wss?|https?):\/\//i.test(input);
}

// The WebSocket address for a typed address.
export function normalizeWsUrl(input: string): string {
  let url = input.trim();
  if (url === '') return '';
  // Schemes are recognised in any case.
  const m = /^(https?|wss?):\/\//i.exec(url);
  if (m) {
    const scheme = m[1].toLowerCase();
    const rest = url.slice(m[0].length);
    url = (scheme === 'http' ? 'ws://' : scheme === 'https' ? 'wss://' : `${scheme}://`) + rest;
  } else {
    url = `ws://${url}`;
  }
  if (url.endsWith('/ws')) return url;
  if (url.endsWith('/')) return `${url}ws`;
  return `${url}/ws`;
}

// The HTTP base of an address: the scheme prefix swapped and a final "/ws" cut off.
export function httpBaseFromWsUrl(url: string): string {
  let base = url;
  if (base.startsWith('ws://')) base = `http://${base.slice(5)}`;
  else if (base.startsWith('wss://')) base = `https://${base.slice(6)}`;
  return base.endsWith('/ws') ? base.slice(0, -3) : base;
}

export function generateMobileUploadUrl(base: string, sessionId: string): string {
  return `${base}/m-upload.html?sessionId=${sessionId}`;
}
