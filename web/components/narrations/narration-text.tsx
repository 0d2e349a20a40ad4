"use client";
// A listed narration: one monospace line cut with an ellipsis, the whole text as its title, and
// the copy button at its right end while the pointer is over it (or the button has the focus).
import { CopyNarrationButton } from "./copy-narration-button";

/** Nothing when there is no narration. */
export function NarrationText({ text }: { text: string }) {
  if (!text) return null;
  return (
    <span className="group/narration flex items-center gap-1" data-slot="narration-cell">
      <span className="min-w-0 flex-1 truncate font-mono text-xs" title={text}>
        {text}
      </span>
      <CopyNarrationButton
        text={text}
        className="size-6 shrink-0 opacity-0 transition-opacity group-hover/narration:opacity-100 focus-visible:opacity-100"
      />
    </span>
  );
}
