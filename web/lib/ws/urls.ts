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

// The HTTP base of an address: the scheme prefix swapped (in any case) and a final "/ws" cut
// off only when it is the path's last segment, never part of the host ("ws://ws").
export function httpBaseFromWsUrl(url: string): string {
  const m = /^(wss?):\/\//i.exec(url);
  const base = m ? (m[1].toLowerCase() === 'wss' ? 'https://' : 'http://') + url.slice(m[0].length) : url;
  const afterScheme = base.indexOf('://');
  const pathStart = base.indexOf('/', afterScheme === -1 ? 0 : afterScheme + 3);
  if (pathStart !== -1 && base.endsWith('/ws') && base.length - 3 >= pathStart) return base.slice(0, -3);
  return base;
}

export function generateMobileUploadUrl(base: string, sessionId: string): string {
  return `${base}/m-upload.html?sessionId=${sessionId}`;
}
