// A settings form edited over what the server held when it was read (its base). A newer stored
// copy, from a push or a read just before saving, goes into the fields this administrator left
// alone; a field they changed keeps their value. When another administrator changed that same
// field too, it is a clash, reported once: the base moves to their value, so a later save (after
// the user was told) sends this user's value over it.
import { takeStoredValues } from "@/lib/records/row/changes";

export type FormValues = Record<string, unknown>;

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
