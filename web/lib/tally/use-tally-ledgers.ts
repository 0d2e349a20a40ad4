// The ledger list of one filter for a component, reloaded whenever the ledgers change. The old
// entries stay until the new list arrives; a failed load gives an empty list.
import { useEffect, useState } from "react";

import type { LedgerFilter, TallyLedgerEntry } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";

import { loadTallyLedgers } from "./ledger-cache";

export interface TallyLedgersState {
  ledgers: TallyLedgerEntry[];
  loading: boolean;
}

export function useTallyLedgers(filter: LedgerFilter): TallyLedgersState {
  const [state, setState] = useState<TallyLedgersState>({ ledgers: [], loading: true });

  useEffect(() => {
    // Only the newest load of a mounted component may answer.
    let latest = 0;
    let live = true;
    const reload = () => {
      const ticket = ++latest;
      setState((s) => (s.loading ? s : { ...s, loading: true }));
      loadTallyLedgers(filter).then(
        (ledgers) => live && ticket === latest && setState({ ledgers, loading: false }),
        () => live && ticket === latest && setState({ ledgers: [], loading: false }),
      );
    };
    reload();
    window.addEventListener(EVENTS.TALLY_LEDGERS_CHANGED, reload);
    return () => {
      live = false;
      window.removeEventListener(EVENTS.TALLY_LEDGERS_CHANGED, reload);
    };
  }, [filter]);

  return state;
}
