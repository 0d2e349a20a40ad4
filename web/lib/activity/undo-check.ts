// Undo and redo act on a change the user was shown. Every place that offers them names the change
// it would act on; the write path checks, from the records read again, that it is still what the
// server would act on before it sends the command (nothing else can send one). Here: the places,
// and what the user is told when it was not sent, or when the server acted on another change.
import { readEntry, recordLabel } from "@/lib/activity/entries";
import { kindLabel } from "@/lib/activity/labels";
import { fieldKeyLabel, lastRedoableChange, lastUndoableChange } from "@/lib/records/history-entries";
import { isUndoElsewhere, isUndoNotSent, type AuditLogEntry, type ChangedSince, type NamedChange } from "@/lib/server-api";

export type { ChangedSince } from "@/lib/server-api";
export type UndoKind = "undo" | "redo";

/** Every place that offers Undo or Redo, with what it offers and what it acts on. */
export const UNDO_PLACES = {
  "feed row": { offers: ["undo"], acts: "record" },
  "batch row": { offers: ["undo", "redo"], acts: "batch" },
  "record history": { offers: ["undo", "redo"], acts: "record" },
  "cell history": { offers: ["undo", "redo"], acts: "field" },
  "Ctrl+Z": { offers: ["undo"], acts: "last action" },
  "Ctrl+Y": { offers: ["redo"], acts: "last action" },
  "confirm toast": { offers: ["undo"], acts: "batch" },
  "document viewer": { offers: ["undo"], acts: "record" },
} as const satisfies Record<string, { offers: readonly UndoKind[]; acts: "record" | "batch" | "field" | "last action" }>;

export type UndoPlace = keyof typeof UNDO_PLACES;

/** A change a press acts on, per record, as its view showed it. */
export type ShownTarget = NamedChange;

/** The change of a record an undo (redo) acts on, as a log shows it. */
export function targetIn(which: UndoKind, entries: readonly AuditLogEntry[]): AuditLogEntry | undefined {
  return which === "undo" ? lastUndoableChange(entries) : lastRedoableChange(entries);
}

const VERBS: Record<string, string> = { CREATE: "created it", DELETE: "deleted it", UNDO: "undid a change of it", REDO: "redid a change of it" };

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);
// Only the columns the user may see: a hidden field is neither named nor read for a label.
const seen = (field: string, visible?: ReadonlySet<string> | null) => !visible || visible.has(field);
const shownPart = (snap: unknown, visible?: ReadonlySet<string> | null): unknown => {
  if (!visible || !isObject(snap)) return snap;
  const out = Object.fromEntries(Object.entries(snap).filter(([f]) => seen(f, visible)));
  if (isObject(snap.entry)) out.entry = shownPart(snap.entry, visible);
  return out;
};

// "Ben changed Amount", "Ben posted it to Tally".
function whoAndWhat(e: AuditLogEntry, visible?: ReadonlySet<string> | null): string {
  const who = typeof e.changedBy === "string" && e.changedBy !== "" ? e.changedBy : "Another user";
  const diff = (isObject(e.diff) ? Object.keys(e.diff) : []).filter((f) => seen(f, visible));
  const action = String(e.action);
  const what = VERBS[action] ?? (action.startsWith("TALLY_") ? "posted it to Tally" : diff.length > 0 ? `changed ${diff.map((f) => fieldKeyLabel(f).replace(/:$/, "")).join(", ")}` : "changed it");
  return `${who} ${what}`;
}

/**
 * Who changed what since, in a few words, in the columns the user may see; `named` also says
 * which record, for a press that acts on many (a batch, the last action), where the view does not
 * show which one it was.
 */
export function sinceText(since: ChangedSince | null, named = false, visible?: ReadonlySet<string> | null): string {
  const e = since?.entry;
  if (!e) return "";
  const entry = named ? readEntry({ ...e, entityType: since!.entityType, entityId: since!.entityId, snapshot: shownPart(e.snapshot, visible) }) : null;
  const which = entry ? ` (${kindLabel(entry.entityType)} ${recordLabel(entry)})` : "";
  return ` Since then ${whoAndWhat(e, visible)}${which}.`;
}

// How the view that was pressed in shows the change now. The keys and the toasts act on no view
// of their own: the feed and the histories read again all the same.
const VIEW_WORDS: Record<UndoPlace, string> = {
  "feed row": " The list now shows it as it stands.",
  "batch row": " The list now shows it as it stands.",
  "record history": " The history now shows it as it stands.",
  "cell history": " The history now shows it as it stands.",
  "Ctrl+Z": "",
  "Ctrl+Y": "",
  "confirm toast": "",
  "document viewer": "",
};

/**
 * What the user is told when a press was not sent as the change it named is no longer the latest;
 * who changed what comes last, so the words before it are the same for every such press.
 */
export function staleText(which: UndoKind, place: UndoPlace, since: ChangedSince | null = null, visible?: ReadonlySet<string> | null): string {
  const done = which === "undo" ? "undone" : "redone";
  const acts = UNDO_PLACES[place].acts;
  // The keys act on no view of their own: the feed and the histories read again all the same.
  const view = VIEW_WORDS[place];
  const head =
    acts === "batch" || acts === "last action"
      ? `Nothing was ${done}: ${acts === "batch" ? "this batch" : "your last action"} is no longer the latest change of its records.`
      : `Nothing was ${done}: this change is no longer the latest of its record.`;
  return `${head}${view}${sinceText(since, acts === "batch" || acts === "last action", visible)}`;
}

/** How a press ended: sent, not sent (what it named changed since, or it named nothing), or done on another change than the one named. */
export type PressEnd<R> =
  | { kind: "sent"; result: R }
  | { kind: "stale"; since: ChangedSince | null }
  | { kind: "nothing" }
  | { kind: "elsewhere"; result: unknown; acted: ChangedSince[] };

/** The end of a press whose command went out through the write path, with its check. */
export async function pressEnd<R>(send: () => Promise<R>): Promise<PressEnd<R>> {
  try {
    return { kind: "sent", result: await send() };
  } catch (err) {
    if (isUndoNotSent(err)) return err.reason === "stale" ? { kind: "stale", since: err.since } : { kind: "nothing" };
    if (isUndoElsewhere(err)) return { kind: "elsewhere", result: err.result, acted: err.acted };
    throw err;
  }
}

/** What the user is told at once when the server undid (redid) another change than the one shown. */
export function elsewhereText(which: UndoKind, acted: readonly ChangedSince[], visible?: ReadonlySet<string> | null): string {
  const done = which === "undo" ? "undid" : "redid";
  const named = acted.find((a) => a.entry) ?? acted[0];
  const e = named?.entry;
  if (!e) return `The server ${done} another change than the one shown, made after the page checked.`;
  return `The server ${done} another change than the one shown: ${whoAndWhat(e, visible)}, made after the page checked${which === "undo" ? "; the change shown still stands" : ""}.`;
}
