// The connection's state as subscribers see it: its own module, so that the client and the
// attempts it starts both read it without reading each other.
export type ConnectionPhase = 'disconnected' | 'connecting' | 'connected' | 'reconnecting';

export interface ConnectionState {
  connected: boolean;
  url: string | null;
  error: string | null;
  state: ConnectionPhase;
}

export type StatusListener = (state: ConnectionState) => void;
