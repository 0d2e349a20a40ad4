// The open row's behaviour as one step from its state and an event to the next state and what to
// do. The row's hooks only report events (focus, keys, leaving a box, Enter, Escape, a dialog
// opening or closing, a push, a save's answer, the settling of a write whose answer was lost)
// and carry out the effects; no outcome depends on the order in which the browser reports focus,
// blur and pushes.

/**
 * untouched: nothing of this user's to save; typed: changes not yet saved; saving: a save is
 * out; unknown: a save got no answer; held: a save waits behind that unknown write; asking: the
 * unsaved-changes question is open.
 */
export type RowPhase = "untouched" | "typed" | "saving" | "unknown" | "held" | "asking";

export interface RowState {
  phase: RowPhase;
  /** Where the row goes back to when the question is answered with Stay. */
  resume: Exclude<RowPhase, "asking">;
  /** The box that holds the focus: the user's until it is left, typed in or not. */
  focused: string | null;
  /** Fields typed in since the row opened or last saved: a push never replaces them. */
  typed: readonly string[];
  /** Fields with another user's value waiting for their box to be left. */
  held: readonly string[];
  /** Dialogs the row opened besides the unsaved-changes question (that one is the phase "asking"). */
  dialogs: readonly RowDialog[];
  /**
   * A save asked for while one is out (phase saving: it goes once that one is answered) or held
   * behind a write of the record whose answer has not come (phase held), and whether it closes.
   */
  waiting: { close: boolean } | null;
  /** The save that waits for its time after a box that saves late was left. */
  later: { close: boolean } | null;
  /** Fields typed in that another user changed since: a save held meanwhile does not go over them unasked. */
  theirs: readonly string[];
  /** Fields typed in since the save that is out took its values: all that save leaves unsent. */
  since: readonly string[];
}

/** How leaving a box saves, by the kind's rules for that field: now, a while later, or not. */
export type LeaveRule = "now" | "later" | "none";

/** Where the focus went: to another box or control of the row, or out of it. */
export type LeftFor = "row" | "out";

/**
 * The row's own dialogs: its attach dialog, the viewer of one of its documents, and the question
 * about a stored record like its create.
 */
export const ROW_DIALOGS = ["documents", "viewer", "match"] as const;
export type RowDialog = (typeof ROW_DIALOGS)[number];

export type RowEvent =
  | { type: "focus"; field: string }
  | { type: "key"; field: string }
  | { type: "leave"; field: string; to: LeftFor; rule: LeaveRule }
  | { type: "enter"; close?: boolean }
  /** Focus gone out of the row from one of its buttons (a box's own leave is `leave`). */
  | { type: "leave-row" }
  /** `changed`: the row holds values no save took; while a save is out the state decides instead. */
  | { type: "escape"; changed: boolean }
  /** The row's own Cancel button: it closes the row at once, without the question. */
  | { type: "cancel" }
  | { type: "dialog-open"; dialog: "question" | RowDialog }
  | { type: "dialog-close"; dialog: "question" | RowDialog; choice?: "stay" | "discard" | "save" }
  /** `mine`: of the fields moved, those this page's own writes stored. */
  | { type: "push"; moved: readonly string[]; mine?: readonly string[] }
  /** `sent`: the fields the save sent as this user's changes; a field typed back to what is stored stays typed in. */
  /**
   * `sent`: the fields the save sent as this user's changes; a field typed back to what is stored
   * stays typed in. `changed`: the row holds values it has not saved (typed while the save was
   * out). `busy`: not sent, as a write of the same record is in flight or unknown; `close` is
   * whether that save closes the row.
   */
  | { type: "answer"; outcome: "saved" | "refused" | "unknown" | "busy"; changed: boolean; sent: readonly string[]; close?: boolean }
  /**
   * The write the row's save waited for was answered or settled; `sent`: the fields the row's own
   * unknown save sent, now known stored.
   */
  | { type: "settlement"; changed: boolean; sent?: readonly string[] }
  /** The time of the save that waited after a box was left has come. */
  | { type: "timer" }
  /** A uniqueness check of a box left answered; `rule`: how leaving that box saves. */
  | { type: "unique"; free: boolean; to: LeftFor; rule: LeaveRule }
  /**
   * The row leaves the table without closing itself (another row opened, the page left).
   * `changed`: values not saved; `creates`: a save of the row would create its record.
   */
  | { type: "gone"; changed: boolean; creates: boolean };

export type RowEffect =
  | { type: "save"; close: boolean }
  | { type: "save-later"; close: boolean }
  | { type: "ask" }
  /** `read`: a write of the row's may have been stored unseen: the list reads what is stored as the row closes. */
  | { type: "close"; read?: boolean }
  /** Another user's values go into these fields' boxes. */
  | { type: "take"; fields: readonly string[] }
  /** Another user's values wait outside these boxes. */
  | { type: "hold"; fields: readonly string[] }
  /** The user is told these fields changed under them. */
  | { type: "tell"; fields: readonly string[] }
  | { type: "select"; field: string }
  /** The save asked for waits behind an earlier write of the row's whose answer did not come: the user is told it waits. */
  | { type: "wait" }
  /** A new row taken away before its record was created: the user is told it was not saved. */
  | { type: "unsaved" }
  /** The save held did not go: another user changed these fields meanwhile; the row keeps the user's values. */
  | { type: "kept"; fields: readonly string[] };

export interface RowStep {
  state: RowState;
  effects: RowEffect[];
}

export const OPENED: RowState = { phase: "untouched", resume: "untouched", focused: null, typed: [], held: [], dialogs: [], waiting: null, later: null, theirs: [], since: [] };

const without = <T>(list: readonly T[], item: T) => (list.includes(item) ? list.filter((f) => f !== item) : list);
const adding = <T>(list: readonly T[], item: T) => (list.includes(item) ? list : [...list, item]);

/**
 * Whether a dialog the row itself opened is up: the focus it takes leaves no box. Only the open
 * dialog counts: focus going to a button of the row, or to a dialog the row did not open, is the
 * user leaving the box.
 */
export const heldByDialog = (state: RowState) => state.phase === "asking" || state.dialogs.length > 0;

const joined = (state: RowState, close: boolean) => ({ close: close || (state.waiting?.close ?? false) });

// A save asked for: it goes out, unless an earlier write's outcome is still unknown; then it
// waits for that write to settle (closing if any of the saves that waited asked to). One asked
// for while a save is out goes once that save is answered, with the values of then: a save sends
// a snapshot, and what was typed after it is the next one's.
function saving(state: RowState, close: boolean, later = false): RowStep {
  if (state.phase === "unknown" || state.phase === "held") {
    return { state: { ...state, phase: "held", waiting: joined(state, close), later: null }, effects: [{ type: "wait" }] };
  }
  if (later) return { state: { ...state, later: { close } }, effects: [{ type: "save-later", close }] };
  if (state.phase === "saving") return { state: { ...state, waiting: joined(state, close), later: null }, effects: [] };
  return { state: { ...state, phase: "saving", later: null, since: [] }, effects: [{ type: "save", close }] };
}

// Closing ends every save of the row's that waits.
const closed = (state: RowState): RowState => ({ ...state, waiting: null, later: null });

const settled = (changed: boolean): Exclude<RowPhase, "asking"> => (changed ? "typed" : "untouched");

// Closing the row. While a save of the row's has no answer (not yet, or none came), the server
// may hold it and the list's copy is older: the list reads what is stored as the row closes.
const closing = (phase: Exclude<RowPhase, "asking">): RowEffect =>
  phase === "saving" || phase === "unknown" || phase === "held" ? { type: "close", read: true } : { type: "close" };

export function rowStep(state: RowState, event: RowEvent): RowStep {
  switch (event.type) {
    case "focus":
      return { state: { ...state, focused: event.field }, effects: [{ type: "select", field: event.field }] };

    case "key": {
      const phase = state.phase === "untouched" ? "typed" : state.phase;
      const out = (state.phase === "asking" ? state.resume : state.phase) === "saving";
      const since = out ? adding(state.since, event.field) : state.since;
      return { state: { ...state, phase, focused: event.field, typed: adding(state.typed, event.field), since }, effects: [] };
    }

    case "leave": {
      // The question or the attach dialog taking the focus is not leaving: the box stays the user's.
      if (heldByDialog(state)) return { state, effects: [] };
      const next: RowState = { ...state, focused: state.focused === event.field ? null : state.focused, held: without(state.held, event.field) };
      // What another user stored while the box held the focus goes in once it is left, unless
      // the user typed over it (they were told; saving replaces it).
      const effects: RowEffect[] = state.held.includes(event.field) && !state.typed.includes(event.field) ? [{ type: "take", fields: [event.field] }] : [];
      if (event.rule === "none") return { state: next, effects };
      const step = saving(next, event.to === "out", event.rule === "later");
      return { state: step.state, effects: [...effects, ...step.effects] };
    }

    case "enter":
      if (state.phase === "asking") return { state, effects: [] };
      // Pressed after being told of another user's change: the user's values go over it.
      return saving(state.theirs.length > 0 ? { ...state, theirs: [] } : state, event.close ?? true);

    case "leave-row":
      // Tab from the last box onto the row's buttons saved what it held; the row is left once the
      // focus goes on out of it, as from a box.
      if (heldByDialog(state)) return { state, effects: [] };
      return saving(state, true);

    case "escape": {
      if (state.phase === "asking") return { state, effects: [] };
      // While a save is out, its values are on their way: only what was typed after it took them
      // is unsaved.
      const changed = state.phase === "saving" ? state.since.length > 0 : event.changed;
      if (!changed && state.phase !== "unknown" && state.phase !== "held") return { state: closed(state), effects: [closing(state.phase)] };
      return { state: { ...state, phase: "asking", resume: state.phase }, effects: [{ type: "ask" }] };
    }

    case "cancel":
      if (state.phase === "asking") return { state, effects: [] };
      return { state: closed(state), effects: [closing(state.phase)] };

    case "dialog-open":
      if (event.dialog !== "question") return { state: { ...state, dialogs: adding(state.dialogs, event.dialog) }, effects: [] };
      if (state.phase === "asking") return { state, effects: [] };
      return { state: { ...state, phase: "asking", resume: state.phase }, effects: [] };

    case "dialog-close": {
      // Closing the attach dialog saves through the row's own Save.
      if (event.dialog !== "question") return { state: { ...state, dialogs: without(state.dialogs, event.dialog) }, effects: [] };
      if (state.phase !== "asking") return { state, effects: [] };
      const back: RowState = { ...state, phase: state.resume };
      if (event.choice === "discard") return { state: closed(back), effects: [closing(state.resume)] };
      if (event.choice === "save") return saving(back, true);
      return { state: back, effects: [] };
    }

    case "push": {
      // A box that holds the focus keeps what it shows; a field typed in keeps what was typed.
      const focused = state.focused;
      const typedMoved = event.moved.filter((f) => state.typed.includes(f));
      const hold = focused !== null && event.moved.includes(focused) && !state.typed.includes(focused) ? [focused] : [];
      const take = event.moved.filter((f) => !typedMoved.includes(f) && !hold.includes(f));
      const effects: RowEffect[] = take.length > 0 ? [{ type: "take", fields: take }] : [];
      if (hold.length > 0) effects.push({ type: "hold", fields: hold });
      const told = [...hold, ...typedMoved];
      if (told.length > 0) effects.push({ type: "tell", fields: told });
      const theirs = typedMoved.filter((f) => !(event.mine ?? []).includes(f)).reduce(adding, state.theirs);
      return { state: { ...state, held: hold.reduce(adding, state.held), theirs }, effects };
    }

    case "answer": {
      // A save held behind an unknown write stays held; the question stays open.
      const typed = event.outcome === "saved" ? state.typed.filter((f) => !event.sent.includes(f)) : state.typed;
      const at = state.phase === "asking" ? state.resume : state.phase;
      const put = (s: RowState, p: Exclude<RowPhase, "asking">): RowState =>
        state.phase === "asking" ? { ...s, phase: "asking", resume: p } : { ...s, phase: p };
      if (at === "held") return { state: put({ ...state, typed }, "held"), effects: [] };
      if (event.outcome === "busy") {
        const waiting = { close: (event.close ?? false) || (state.waiting?.close ?? false) };
        return { state: put({ ...state, typed, waiting }, "held"), effects: [{ type: "wait" }] };
      }
      if (event.outcome === "unknown") {
        // A save asked for meanwhile now waits behind the unknown one.
        if (state.waiting) return { state: put({ ...state, typed }, "held"), effects: [{ type: "wait" }] };
        return { state: put({ ...state, typed }, "unknown"), effects: [] };
      }
      if (event.outcome === "refused") return { state: put({ ...state, typed, waiting: null }, "typed"), effects: [] };
      // Saved: what was typed while it was out stays typed, and the save asked for meanwhile goes
      // now with it, closing if either asked to (with nothing left to send, it only closes); not
      // over another user's change of what it would send, made since it was asked for.
      const after: RowState = { ...state, typed, waiting: null, theirs: state.theirs.filter((f) => !event.sent.includes(f)) };
      if (state.waiting && state.phase !== "asking") {
        const theirs = after.theirs.filter((f) => typed.includes(f));
        if (theirs.length > 0) return { state: { ...after, phase: "typed", theirs: [] }, effects: [{ type: "kept", fields: theirs }] };
        return { state: { ...after, phase: "saving", since: [] }, effects: [{ type: "save", close: state.waiting.close || (event.close ?? false) }] };
      }
      return { state: put(after, settled(event.changed)), effects: [] };
    }

    case "settlement": {
      if (event.sent && event.sent.length > 0) state = { ...state, typed: state.typed.filter((f) => !event.sent!.includes(f)) };
      if (state.phase === "held") {
        // Another user changed what it would send meanwhile: it is kept, with the note, until
        // the user asks again.
        const theirs = state.theirs.filter((f) => state.typed.includes(f));
        if (theirs.length > 0) return { state: { ...state, phase: "typed", waiting: null, theirs: [] }, effects: [{ type: "kept", fields: theirs }] };
        return saving({ ...state, phase: "typed", waiting: null }, state.waiting?.close ?? false);
      }
      if (state.phase === "unknown") return { state: { ...state, phase: settled(event.changed) }, effects: [] };
      if (state.phase === "asking" && (state.resume === "unknown" || state.resume === "held")) {
        return { state: { ...state, resume: settled(event.changed), waiting: null }, effects: [] };
      }
      return { state, effects: [] };
    }

    case "timer": {
      if (!state.later) return { state, effects: [] };
      const next = { ...state, later: null };
      // The attach dialog closing saves; the row must not close under it.
      if (state.dialogs.includes("documents") || state.phase === "asking") return { state: next, effects: [] };
      return saving(next, state.later.close);
    }

    case "unique":
      if (!event.free || event.rule === "none" || heldByDialog(state)) return { state, effects: [] };
      return saving(state, event.to === "out", event.rule === "later");

    case "gone": {
      // The question goes with the row; what it held is decided as if it were not open.
      const at: RowState = state.phase === "asking" ? { ...state, phase: state.resume, dialogs: [] } : { ...state, dialogs: [] };
      const out = at.phase === "saving" || at.phase === "unknown" || at.phase === "held";
      if (event.creates && !out) return { state: closed(at), effects: event.changed ? [{ type: "unsaved" }] : [] };
      // What waits, or was typed and not yet left, is saved rather than lost; a save held stays
      // held by the write path.
      if (!event.changed && !at.later && !at.waiting) return { state: closed(at), effects: [] };
      if (!event.changed && !at.later) return { state: at, effects: [] };
      return saving({ ...at, later: null }, false);
    }
  }
}
