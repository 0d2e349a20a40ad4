// The page connection: the one client of this page load and the address functions that read it.
import { WSClient } from './client';
import { httpBaseFromWsUrl } from './urls';

export { WSClient, type ConnectionPhase, type ConnectionState, type StatusListener } from './client';
export { JsonText, type MaybeJsonText } from './frame';
export { isUnanswered, lateOutcome, UnansweredError, type LateOutcome } from './requests';
export { CLIENT_ID } from './session';
export { generateMobileUploadUrl, hasScheme, httpBaseFromWsUrl, normalizeWsUrl } from './urls';

export const wsClient = new WSClient();

export function getServerHttpBaseUrl(): string | null {
  const url = wsClient.status.url;
  return url === null ? null : httpBaseFromWsUrl(url);
}

export function getMobileServerUrl(): string {
  return getServerHttpBaseUrl() ?? window.location.origin;
}
