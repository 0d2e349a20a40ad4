// The page side of the native bridge. The native layer injects `window.__VELK__` into our own
// pages; everything else in the web half reaches the native side through this module.

/** The word that names the native bridge in log lines. */
export const BRIDGE_WORD = "Native";

export type NativeEvent<T> = { event: string; payload: T };
export type UnlistenFn = () => void;

type Bridge = {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: NativeEvent<unknown>) => void): Promise<UnlistenFn>;
};

function bridge(): Bridge | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __VELK__?: Bridge }).__VELK__;
}

export function hasBridge(): boolean {
  return bridge() !== undefined;
}

/** Calls a native command; rejects with the command's one line of error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject("native bridge is not available");
  return b.invoke(cmd, args) as Promise<T>;
}

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: (e: NativeEvent<T>) => void): Promise<UnlistenFn> {
  const b = bridge();
  if (!b) return Promise.reject("native bridge is not available");
  return b.listen(event, handler as (e: NativeEvent<unknown>) => void);
}
