"use client";

import { useCallback, useLayoutEffect, useRef, useState } from "react";

/**
 * State that belongs to one record, in a cell that stays when its row moves on to another record
 * (a page turn, a sort, a search): the new record starts from `init`, and updates made for an
 * earlier record, such as late server answers, change nothing. Cheaper than building the cell
 * afresh per record.
 */
export function useRecordState<S>(recordId: string, init: () => S): [S, (update: (state: S) => S) => void] {
  const [kept, setKept] = useState(() => ({ recordId, state: init() }));
  const shownId = useRef(recordId);
  useLayoutEffect(() => {
    shownId.current = recordId;
  });
  const initRef = useRef(init);
  initRef.current = init;
  const update = useCallback(
    (fn: (state: S) => S) =>
      setKept((k) => {
        if (shownId.current !== recordId) return k;
        const base = k.recordId === recordId ? k.state : initRef.current();
        const next = fn(base);
        return next === base ? k : { recordId, state: next };
      }),
    [recordId],
  );
  return [kept.recordId === recordId ? kept.state : init(), update];
}
