// The ledger list of one filter for a component, reloaded whenever the ledgers change. The old
// entries stay until the new list arrives; a failed load gives an empty list and says why, so a
// list that could not be read is never taken for one with no ledgers.
import { useCallback, useEffect, useRef, useState } from "react";

import { formatError, type LedgerFilter, type TallyLedgerEntry } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";

import { loadTallyLedgers } from "./ledger-cache";

export interface TallyLedgersState {
  ledgers: TallyLedgerEntry[];
  loading: boolean;
  /** Why the last load failed; null while loading or after a load that worked. */
  error: string | null;
}

const NO_RELOAD = () => {};

export function useTallyLedgers(filter: LedgerFilter): TallyLedgersState & { retry: () => void } {
  const [state, setState] = useState<TallyLedgersState>({ ledgers: [], loading: true, error: null });
  const reloadRef = useRef<() => void>(NO_RELOAD);

  useEffect(() => {
    // Only the newest load of a mounted component may answer.
    let latest = 0;
    let live = true;
    const reload = () => {
      const ticket = ++latest;
      setState((s) => (s.loading && s.error === null ? s : { ...s, loading: true, error: null }));
      loadTallyLedgers(filter).then(
        (ledgers) => live && ticket === latest && setState({ ledgers, loading: false, error: null }),
        (error: unknown) => live && ticket === latest && setState({ ledgers: [], loading: false, error: formatError(error) }),
      );
    };
    reloadRef.current = reload;
    reload();
    window.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, reload);
    return () => {
      live = false;
      reloadRef.current = NO_RELOAD;
      window.removeEventListener(EVENTS.TALLY_LEDGERS_CHANGED, reload);
    };
  }, [filter]);

  // The failed request has left the page's cache: asking again sends a new one.
  const retry = useCallback(() => reloadRef.current(), []);
  return { ...state, retry };
}
