// Who this page load is, and the signed-in user's session kept in local storage for the
// address it was made with.
import { STORAGE_KEYS } from '../constants';

function makeClientId(): string {
  const c = typeof globalThis !== 'undefined' ? globalThis.crypto : undefined;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return Math.random().toString(36).slice(2, 15) + Math.random().toString(36).slice(2);
}

// The identity of this page load, sent as client_id with every ServerApi call.
export const CLIENT_ID: string = makeClientId();

// The token stored for exactly this address, or null. Storage that is absent, refuses or
// holds something else counts as no stored session.
export function storedSessionFor(url: string): string | null {
  try {
    const text = localStorage.getItem(STORAGE_KEYS.SESSION);
    if (text === null) return null;
    const stored = JSON.parse(text) as { token?: unknown; url?: unknown } | null;
    if (stored && typeof stored.token === 'string' && typeof stored.url === 'string' && stored.url === url) {
      return stored.token;
    }
  } catch {
    // no stored session
  }
  return null;
}

export function storeSession(token: string, url: string): void {
  try {
    localStorage.setItem(STORAGE_KEYS.SESSION, JSON.stringify({ token, url }));
  } catch {
    // storage that refuses is passed over
  }
}

export function forgetStoredSession(): void {
  try {
    localStorage.removeItem(STORAGE_KEYS.SESSION);
  } catch {
    // storage that refuses is passed over
  }
}
