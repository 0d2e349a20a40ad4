// The colours and icons of the feed's actions.
import { ArrowLeftRight, FilePlus, Pencil, Plus, Redo2, Send, Trash2, Undo2, type LucideIcon } from "lucide-react";

import type { ActionIcon, ActionTone } from "@/lib/activity/labels";

export const ICONS: Readonly<Record<ActionIcon, LucideIcon>> = {
  plus: Plus,
  pencil: Pencil,
  "file-plus": FilePlus,
  arrows: ArrowLeftRight,
  trash: Trash2,
  undo: Undo2,
  redo: Redo2,
  send: Send,
};

// Box tint, circle and badge per tone.
export const TONES: Readonly<Record<ActionTone, { box: string; circle: string; badge: string }>> = {
  green: { box: "border-green-200 bg-green-50/60 dark:border-green-900 dark:bg-green-950/30", circle: "bg-green-100 text-green-700 dark:bg-green-900 dark:text-green-200", badge: "bg-green-100 text-green-800 dark:bg-green-900 dark:text-green-200" },
  blue: { box: "border-blue-200 bg-blue-50/60 dark:border-blue-900 dark:bg-blue-950/30", circle: "bg-blue-100 text-blue-700 dark:bg-blue-900 dark:text-blue-200", badge: "bg-blue-100 text-blue-800 dark:bg-blue-900 dark:text-blue-200" },
  teal: { box: "border-teal-200 bg-teal-50/60 dark:border-teal-900 dark:bg-teal-950/30", circle: "bg-teal-100 text-teal-700 dark:bg-teal-900 dark:text-teal-200", badge: "bg-teal-100 text-teal-800 dark:bg-teal-900 dark:text-teal-200" },
  cyan: { box: "border-cyan-200 bg-cyan-50/60 dark:border-cyan-900 dark:bg-cyan-950/30", circle: "bg-cyan-100 text-cyan-700 dark:bg-cyan-900 dark:text-cyan-200", badge: "bg-cyan-100 text-cyan-800 dark:bg-cyan-900 dark:text-cyan-200" },
  red: { box: "border-red-200 bg-red-50/60 dark:border-red-900 dark:bg-red-950/30", circle: "bg-red-100 text-red-700 dark:bg-red-900 dark:text-red-200", badge: "bg-red-100 text-red-800 dark:bg-red-900 dark:text-red-200" },
  orange: { box: "border-orange-200 bg-orange-50/60 dark:border-orange-900 dark:bg-orange-950/30", circle: "bg-orange-100 text-orange-700 dark:bg-orange-900 dark:text-orange-200", badge: "bg-orange-100 text-orange-800 dark:bg-orange-900 dark:text-orange-200" },
  purple: { box: "border-purple-200 bg-purple-50/60 dark:border-purple-900 dark:bg-purple-950/30", circle: "bg-purple-100 text-purple-700 dark:bg-purple-900 dark:text-purple-200", badge: "bg-purple-100 text-purple-800 dark:bg-purple-900 dark:text-purple-200" },
  violet: { box: "border-violet-200 bg-violet-50/60 dark:border-violet-900 dark:bg-violet-950/30", circle: "bg-violet-100 text-violet-700 dark:bg-violet-900 dark:text-violet-200", badge: "bg-violet-100 text-violet-800 dark:bg-violet-900 dark:text-violet-200" },
  sky: { box: "border-sky-200 bg-sky-50/60 dark:border-sky-900 dark:bg-sky-950/30", circle: "bg-sky-100 text-sky-700 dark:bg-sky-900 dark:text-sky-200", badge: "bg-sky-100 text-sky-800 dark:bg-sky-900 dark:text-sky-200" },
  amber: { box: "border-amber-200 bg-amber-50/60 dark:border-amber-900 dark:bg-amber-950/30", circle: "bg-amber-100 text-amber-700 dark:bg-amber-900 dark:text-amber-200", badge: "bg-amber-100 text-amber-800 dark:bg-amber-900 dark:text-amber-200" },
  muted: { box: "border-border bg-muted/40", circle: "bg-muted text-muted-foreground", badge: "bg-muted text-muted-foreground" },
};
