// A whole-record save sends every field, the ones this user did not change too, as it read them
// just before. Another user's save of such a field that lands first is put back by it. The page
// cannot stop that, but it can see it: a stored copy taken in while the save is out that shows
// another value of a field the save did not change is noted; after the answer the page reads again,
// and a field that holds the save's old value again was put back by it.
import type { FormValues } from "./edited-form";

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** A save on its way: what it sent, which fields were this user's, and other values seen meanwhile. */
export interface SaveOut<F extends FormValues> {
  /** Tells this save from the others of the form. */
  id: number;
  sent: F;
  changed: readonly string[];
  /** Fields the save did not change whose stored value moved while it was out, with that value. */
  seen: Partial<F>;
  /** Another user's save was pushed while it was out: the form reads again after its answer. */
  pushed?: boolean;
  /** What the read after its answer showed. */
  after?: Partial<F>;
}

let saves = 0;
export const saveOut = <F extends FormValues>(sent: F, changed: readonly string[]): SaveOut<F> => ({ id: ++saves, sent, changed, seen: {} });

/** A stored copy taken in while the save is out: the fields it did not change that moved. */
export function noteSeen<F extends FormValues>(out: SaveOut<F>, stored: Partial<F>): SaveOut<F> {
  let seen = out.seen;
  for (const [k, v] of Object.entries(stored)) {
    if (out.changed.includes(k) || !(k in out.sent)) continue;
    if (same(v, out.sent[k])) continue;
    seen = { ...seen, [k]: v };
  }
  return seen === out.seen ? out : { ...out, seen };
}

/** A field the save put back: the other user's value and the one the server holds again. */
export interface PutBack {
  field: string;
  theirs: unknown;
  now: unknown;
}

/** The fields seen moved while the save was out that hold the save's old value again after it. */
export function putBackBy<F extends FormValues>(out: SaveOut<F>, after: Partial<F>): PutBack[] {
  return Object.entries(out.seen)
    .filter(([k]) => k in after && same(after[k], out.sent[k]))
    .map(([field, theirs]) => ({ field, theirs, now: after[field] }));
}

/** A value as the notes write it. */
export function shownValue(value: unknown): string {
  if (typeof value === "boolean") return value ? "on" : "off";
  if (Array.isArray(value)) {
    return value.map((v) => (v && typeof v === "object" ? Object.values(v).join(" → ") : String(v))).join(", ");
  }
  if (value === undefined || value === null || value === "") return "(empty)";
  return String(value);
}

export const PUT_BACK_ACTION = "Put their value back";

/** Said when this user's save put back what `by` saved meanwhile. */
export function putBackText(by: string, items: ReadonlyArray<{ label: string; theirs: unknown; now: unknown }>): string {
  const each = items.map((i) => `${i.label}: ${by} saved “${shownValue(i.theirs)}” while your save was on its way; the server holds “${shownValue(i.now)}” again`);
  return `Your save put back a change it did not make. ${each.join(". ")}.`;
}

/** Said for a press whose values an earlier press already sent, now stored: nothing more goes out. */
export function alreadySentText(items: ReadonlyArray<{ label: string; value: unknown }>): string {
  const each = items.map((i) => `${i.label} “${shownValue(i.value)}”`).join(", ");
  return `Already sent: ${each} went out with your earlier save, and the server holds it. Nothing more was sent.`;
}

/**
 * How a form knows its own user's writes from their other window: the things its saves write, and
 * the form's values a write's parameters carry (null where they are not this form's).
 */
export interface OwnWrites<F> {
  things: () => readonly string[];
  formOf: (params: unknown) => Partial<F> | null;
}

/** The `request` a write's parameters carry, as most forms' commands take it. */
export const requestOf = (params: unknown): Record<string, unknown> | null => {
  const r = params !== null && typeof params === "object" ? (params as { request?: unknown }).request : null;
  return r !== null && typeof r === "object" && !Array.isArray(r) ? (r as Record<string, unknown>) : null;
};

/** Whether a write of the other window (`sent` answers their parameters) set `field` to `value`. */
export function sentByOwnWindow<F>(own: OwnWrites<F>, sent: (things: readonly string[]) => unknown[], field: string, value: unknown): boolean {
  return sent(own.things()).some((p) => {
    const values = own.formOf(p) as Record<string, unknown> | null;
    return values !== null && field in values && same(values[field], value);
  });
}
