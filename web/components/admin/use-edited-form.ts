"use client";

import { useCallback, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { afterSave, editedFields, takeStored, type EditedForm, type FormValues } from "@/lib/admin/edited-form";

/** A field another administrator saved while this one had it changed, with their value. */
export interface Clash {
  field: string;
  label: string;
  theirs: unknown;
}

/** Said when a save was held back because another administrator changed the named fields. */
export function warnNotSaved(labels: readonly string[]) {
  toast.warning(`Not saved: another administrator changed ${labels.join(", ")} meanwhile. Check the note and save again.`);
}

// One settings form over its stored copy: edits, stored copies taken in (a push or a read), and a
// save that sends only this administrator's changes over the freshest copy. `label` names a field
// in the note about another administrator's change.
export function useEditedForm<F extends FormValues>(initial: F, label: (field: string) => string) {
  const ref = useRef<EditedForm<F>>({ base: initial, values: initial });
  const [form, setForm] = useState(ref.current);
  const [theirs, setTheirs] = useState<Record<string, unknown>>({});

  const put = useCallback((next: EditedForm<F>) => {
    ref.current = next;
    setForm(next);
  }, []);

  const edit = useCallback((patch: Partial<F>) => put({ ...ref.current, values: { ...ref.current.values, ...patch } }), [put]);

  /** Takes a stored copy in; answers the fields where another administrator's change met this user's. */
  const take = useCallback(
    (stored: Partial<F>): string[] => {
      const next = takeStored(ref.current, stored);
      put({ base: next.base, values: next.values });
      if (next.clashes.length > 0) setTheirs((t) => ({ ...t, ...Object.fromEntries(next.clashes.map((k) => [k, stored[k]])) }));
      return next.clashes;
    },
    [put],
  );

  /**
   * The values to save: a fresh stored copy with this user's changes over it. When another
   * administrator changed one of those fields since this user last saw it, nothing is to be saved
   * (null): the user is told, and the next save sends their value.
   */
  const mergeFresh = useCallback(
    async (read: () => Promise<Partial<F>>): Promise<F | null> => {
      const clashes = take(await read());
      if (clashes.length === 0) return ref.current.values;
      warnNotSaved(clashes.map(label));
      return null;
    },
    [take, label],
  );

  const saved = useCallback(
    (from: F, sent: F) => {
      put(afterSave(ref.current, from, sent));
      setTheirs((t) => Object.fromEntries(Object.entries(t).filter(([k]) => !(k in sent))));
    },
    [put],
  );

  // A note lasts while the field still holds this user's own value.
  const clashes: Clash[] = useMemo(() => {
    const edited = new Set<string>(editedFields(form));
    return Object.entries(theirs)
      .filter(([k]) => edited.has(k))
      .map(([field, value]) => ({ field, label: label(field), theirs: value }));
  }, [theirs, form, label]);

  const edited = useCallback(() => editedFields(ref.current), []);
  return { values: form.values, edit, take, mergeFresh, saved, edited, clashes };
}
