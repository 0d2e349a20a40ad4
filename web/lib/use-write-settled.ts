"use client";
// A page's state takes the end of an unknown write here, whichever page sent it: the write path
// settles it (late answer, push or a read of what it changed) and calls every page that shows it.
// Taken from the path itself, not the façade, which component tests replace.
import { useEffect, useRef } from "react";

import type { CommandName } from "./api/commands";
import { onWriteSettled, type SettledWrite } from "./api/write";

/** Calls `take` with every unknown write of these commands (or of any, "every") once it is settled. */
export function useWriteSettled(commands: readonly CommandName[] | "every", take: (w: SettledWrite) => void): void {
  const latest = useRef(take);
  latest.current = take;
  const list = commands === "every" ? "every" : commands.join(",");
  useEffect(() => {
    const wanted = new Set(list.split(","));
    return onWriteSettled((w) => {
      if (list === "every" || wanted.has(w.command)) latest.current(w);
    });
  }, [list]);
}
