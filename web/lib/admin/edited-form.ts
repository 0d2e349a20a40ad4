// A settings form edited over what the server held when it was read (its base). A newer stored
// copy, from a push or a read just before saving, goes into the fields this administrator left
// alone; a field they changed keeps their value. When another administrator changed that same
// field too, it is a clash, reported once: the base moves to their value, so a later save (after
// the user was told) sends this user's value over it.
import { takeStoredValues } from "@/lib/records/row/changes";

export type FormValues = Record<string, unknown>;

/** Said when a save was held back because someone else changed the named fields of this form. */
export function notSavedText(by: string, labels: readonly string[], again = "save again"): string {
  return `Not saved: ${by} changed ${labels.join(", ")} meanwhile. Check the note and ${again}.`;
}

export interface EditedForm<F extends FormValues> {
  base: F;
  values: F;
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** The fields this user changed since the base. */
export function editedFields<F extends FormValues>(form: EditedForm<F>): Array<keyof F & string> {
  const keys = new Set([...Object.keys(form.base), ...Object.keys(form.values)]);
  return [...keys].filter((k) => !same(form.base[k], form.values[k]));
}

/** A stored copy taken in, with the fields where it and this user's change disagree. */
export function takeStored<F extends FormValues>(form: EditedForm<F>, stored: Partial<F>): EditedForm<F> & { clashes: Array<keyof F & string> } {
  const next = takeStoredValues(form.base, form.values, stored as FormValues);
  const clashes = next.conflicts as Array<keyof F & string>;
  let base = next.base as F;
  for (const k of clashes) base = { ...base, [k]: stored[k] };
  return { base, values: next.values as F, clashes };
}

/** After a save of `sent` built from `from`: both become the base; fields edited meanwhile stay. */
export function afterSave<F extends FormValues>(form: EditedForm<F>, from: F, sent: F): EditedForm<F> {
  const values = { ...form.values };
  for (const k of Object.keys(sent)) if (same(form.values[k], from[k])) (values as FormValues)[k] = sent[k];
  return { base: { ...form.base, ...sent }, values };
}

/**
 * The form's state as its events move it: the box holding the focus is the user's until it is
 * left, typed in or not, so a stored copy taken in meanwhile waits outside it (`held`) and the
 * user is told; left untyped, the box then takes it.
 */
export interface FormState<F extends FormValues> extends EditedForm<F> {
  focused: string | null;
  /** Fields typed in since the box took the focus. */
  typed: readonly string[];
  held: Partial<F>;
}

export type FormEvent<F extends FormValues> =
  | { type: "focus"; field: string }
  | { type: "key"; patch: Partial<F> }
  | { type: "leave"; field: string }
  | { type: "push"; stored: Partial<F> };

export interface FormStep<F extends FormValues> {
  state: FormState<F>;
  /** Fields where another administrator's change met this one's (the note). */
  clashes: Array<keyof F & string>;
  /** Fields whose stored value waits for their box to be left (the user is told). */
  told: Array<keyof F & string>;
}

export function openForm<F extends FormValues>(stored: F): FormState<F> {
  return { base: stored, values: stored, focused: null, typed: [], held: {} };
}

export function formStep<F extends FormValues>(state: FormState<F>, event: FormEvent<F>): FormStep<F> {
  const none = { clashes: [], told: [] };
  switch (event.type) {
    case "focus":
      return { state: { ...state, focused: event.field, typed: [] }, ...none };
    case "key": {
      const changed = Object.keys(event.patch).filter((k) => k === state.focused && !same(event.patch[k], state.values[k]));
      const typed = [...new Set([...state.typed, ...changed])];
      // Typing over a value that waited outside the box: the user was told, so what they type
      // goes over theirs without a second note.
      let { base, held } = state;
      for (const k of changed) {
        if (!(k in held)) continue;
        base = { ...base, [k]: (held as FormValues)[k] };
        const { [k]: _, ...rest } = held as FormValues;
        held = rest as Partial<F>;
      }
      return { state: { ...state, base, held, values: { ...state.values, ...event.patch }, typed }, ...none };
    }
    case "leave": {
      if (state.focused !== event.field) return { state, ...none };
      const { [event.field]: waiting, ...held } = state.held as FormValues;
      let next: FormState<F> = { ...state, focused: null, typed: [], held: held as Partial<F> };
      if (event.field in state.held && !state.typed.includes(event.field) && same(state.values[event.field], state.base[event.field])) {
        next = { ...next, values: { ...next.values, [event.field]: waiting }, base: { ...next.base, [event.field]: waiting } };
      }
      return { state: next, ...none };
    }
    case "push": {
      const f = state.focused;
      const moved = f !== null && f in event.stored && !same(event.stored[f], state.base[f]);
      const rest = moved ? (Object.fromEntries(Object.entries(event.stored).filter(([k]) => k !== f)) as Partial<F>) : event.stored;
      const taken = takeStored(state, rest);
      let next: FormState<F> = { ...state, base: taken.base, values: taken.values };
      if (!moved || f === null) return { state: next, clashes: taken.clashes, told: [] };
      const theirs = event.stored[f];
      // Typed in: what was typed stays over theirs (a clash, as for any field this user changed).
      if (state.typed.includes(f) || !same(state.values[f], state.base[f])) {
        next = { ...next, base: { ...next.base, [f]: theirs } };
        return { state: next, clashes: same(theirs, state.values[f]) ? taken.clashes : [...taken.clashes, f as keyof F & string], told: [] };
      }
      next = { ...next, held: { ...state.held, [f]: theirs } };
      return { state: next, clashes: taken.clashes, told: [f as keyof F & string] };
    }
  }
}

/**
 * After a save during which other values of fields it did not change were seen (`seen`), the
 * stored copy read after its answer: those fields show what the server holds, unless this user
 * has changed one since.
 */
export function settleSeen<S extends EditedForm<F>, F extends FormValues>(form: S, going: { seen: Partial<F>; sent: F }, after: Partial<F>): S {
  let { base, values } = form;
  for (const k of Object.keys(going.seen)) {
    if (!(k in after)) continue;
    const now = values[k];
    if (!same(now, going.seen[k]) && !same(now, going.sent[k]) && !same(now, base[k])) continue;
    base = { ...base, [k]: after[k] };
    values = { ...values, [k]: after[k] };
  }
  return { ...form, base, values };
}
