"use client";
// A page's state takes the end of an unknown write here, whichever page sent it: the write path
// settles it (late answer, push or a read of what it changed) and calls every page that shows it.
// Taken from the path itself, not the façade, which component tests replace.
import { useEffect, useRef } from "react";

import { COMMAND_ACCESS, isWriteCommand } from "./api/command-access";
import type { CommandName } from "./api/commands";
import { onWriteSettled, type SettledWrite } from "./api/write";

/** Every writing command, as the write path marks them. */
export const WRITE_COMMANDS = (Object.keys(COMMAND_ACCESS) as CommandName[]).filter(isWriteCommand);

/** Calls `take` with every unknown write of these commands (or of any, "every") once it is settled, until the answer is called. */
export function whenWritesSettle(commands: readonly CommandName[] | "every", take: (w: SettledWrite) => void): () => void {
  const wanted = new Set<string>(commands === "every" ? [] : commands);
  return onWriteSettled((w) => {
    if (commands === "every" || wanted.has(w.command)) take(w);
  });
}

/** `whenWritesSettle` while the component is mounted. */
export function useWriteSettled(commands: readonly CommandName[] | "every", take: (w: SettledWrite) => void): void {
  const latest = useRef(take);
  latest.current = take;
  const list = commands === "every" ? "every" : commands.join(",");
  useEffect(() => whenWritesSettle(list === "every" ? "every" : (list.split(",") as CommandName[]), (w) => latest.current(w)), [list]);
}
