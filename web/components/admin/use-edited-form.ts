"use client";

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { afterSave, editedFields, formStep, notSavedText, openForm, settleSeen, takeStored, type FormEvent, type FormState, type FormValues } from "@/lib/admin/edited-form";
import { EDITABLE, type FieldProps, type WritingForm } from "@/lib/admin/forms";
import { alreadySentText, noteSeen, PUT_BACK_ACTION, putBackBy, putBackText, type OwnWrites, type PutBack, type SaveOut } from "@/lib/admin/overwrites";
import { SaveWatch, type ReadMark } from "@/lib/admin/save-watch";
import { AppLogger } from "@/lib/logger";
import { isWriteUnknown } from "@/lib/server-api";

import { useWhoSaved, type Who } from "./use-who-saved";

export type { FieldProps };

/** A field another administrator saved while this one had it changed, with their value. */
export interface Clash {
  field: string;
  label: string;
  theirs: unknown;
  /** Who saved it: another administrator, or this user's other window. */
  by?: string;
}

/** Said when a save was held back because another administrator (or `by`) changed the named fields. */
export function warnNotSaved(labels: readonly string[], by = "another administrator") {
  toast.warning(notSavedText(by, labels));
}

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const HELD_NOTE = "The box you are in keeps what it shows until you leave it.";

/** Said for a save with nothing of this administrator's to send; nothing goes out. */
export const NOTHING_CHANGED = "Nothing was changed, so nothing was saved";

export type Submitted<R> = { kind: "sent"; result: R; putBack: PutBack[] } | { kind: "held" } | { kind: "unchanged" };

export type { ReadMark, Who };
export { requestOf, type OwnWrites } from "@/lib/admin/overwrites";

export interface Submit<F, R> {
  /** The stored copy read now. */
  read: () => Promise<Partial<F>>;
  /** Sends this administrator's changes (`changed`) with the fresh values; answers what is stored now, as a form. */
  send: (values: F, changed: Array<keyof F & string>) => Promise<{ result: R; stored?: F }>;
  /** Said instead of NOTHING_CHANGED when there is nothing to send. */
  unchanged?: (values: F) => void;
  /**
   * Saves the other user's values this save put back (the one press the user is offered); without
   * it the form takes them as this user's change, to be saved by the next save.
   */
  putBack?: (theirs: Partial<F>) => void;
}

// The one mechanism of every administration form that writes (listed in WRITING_FORMS): the
// fields this administrator changed over the stored copy they started from; pushed and freshly
// read copies go into the others; a save reads the stored copy just before it and sends only the
// changes (or the fresh copy with the changes over it, where the command takes whole records). A
// field both changed is held once, with the note; the next save sends this user's value. `label`
// names a field in the note.
export function useEditedForm<F extends FormValues>(form: WritingForm, initial: F, label: (field: string) => string, ownWrites?: OwnWrites<F>) {
  const ref = useRef<FormState<F>>(openForm(initial));
  const [state, setState] = useState<FormState<F>>(ref.current);
  const [theirs, setTheirs] = useState<Record<string, unknown>>({});
  const { nameOf, nameFor, note } = useWhoSaved(ownWrites);
  // The values of the fields this form's saves sent last.
  const lastSent = useRef<Partial<F>>({});
  // The saves on their way and answered lately, and the reads for pushes that went with them.
  const watch = useRef(new SaveWatch<F>()).current;

  const put = useCallback((next: FormState<F>) => {
    ref.current = next;
    setState(next);
  }, []);

  const step = useCallback(
    (event: FormEvent<F>) => {
      const next = formStep(ref.current, event);
      if (next.state !== ref.current) put(next.state);
      return next;
    },
    [put],
  );

  // The box holding the focus is the user's until it is left. Every editable control of the form
  // names its field the one way, by spreading `fieldProps(field)`; a control of another form on the
  // same page (the settings page has three) is told apart by the form's name.
  useEffect(() => {
    const fieldOf = (el: EventTarget | null): string | null => {
      if (!(el instanceof HTMLElement) || !el.matches(EDITABLE)) return null;
      if (el.getAttribute("data-form") !== form) return null;
      const field = el.getAttribute("data-field");
      return field !== null && field in ref.current.values ? field : null;
    };
    const onFocus = (e: FocusEvent) => {
      const field = fieldOf(e.target);
      if (field !== null) step({ type: "focus", field });
    };
    const onBlur = (e: FocusEvent) => {
      const field = fieldOf(e.target);
      if (field !== null) step({ type: "leave", field });
    };
    document.addEventListener("focusin", onFocus);
    document.addEventListener("focusout", onBlur);
    return () => {
      document.removeEventListener("focusin", onFocus);
      document.removeEventListener("focusout", onBlur);
    };
  }, [step, form]);

  /** What an editable control of this form spreads to name the field it edits. */
  const fieldProps = useCallback((field: keyof F & string): FieldProps => ({ "data-form": form, "data-field": field }), [form]);

  /** A form opened afresh on a stored copy: no changes, no notes. */
  const open = useCallback(
    (stored: F) => {
      put({ ...openForm(stored), focused: ref.current.focused });
      setTheirs({});
    },
    [put],
  );

  const edit = useCallback((patch: Partial<F>) => void step({ type: "key", patch }), [step]);
  const update = useCallback(
    (change: (values: F) => F) => {
      step({ type: "key", patch: change(ref.current.values) });
    },
    [step],
  );

  // Said when a save put back fields another user saved while it was out, with the one press
  // that saves their values again.
  const tellPutBack = (going: SaveOut<F>, putBackFn?: (theirs: Partial<F>) => void): PutBack[] => {
    const back = going.after ? putBackBy(going, going.after) : [];
    if (back.length === 0) return back;
    const theirs = Object.fromEntries(back.map((b) => [b.field, b.theirs])) as Partial<F>;
    const again = () => (putBackFn ? putBackFn(theirs) : step({ type: "key", patch: theirs }));
    toast.warning(putBackText(nameFor(back[0].field, back[0].theirs), back.map((b) => ({ ...b, label: label(b.field) }))), {
      id: `put-back:${form}`,
      duration: Infinity,
      action: { label: PUT_BACK_ACTION, onClick: again },
    });
    return back;
  };

  /** As a read for a push goes out: a push while a save is out has it read again after its answer. */
  const reading = useCallback((): ReadMark => watch.reading(), [watch]);

  // A copy read for a push that answers after the save it went with (out, or reading before it
  // went): checked against that save, once the read after its answer showed what the server holds.
  const checkLate = (id: number, stored: Partial<F>, by?: Who) => {
    const done = watch.kept(id);
    if (!done) return;
    const going = noteSeen(done.going, stored);
    for (const k of Object.keys(going.seen)) if (!(k in done.going.seen)) note(k, going.seen[k], by);
    watch.keep({ ...done, going });
    tellPutBack(going, done.putBack);
  };

  /**
   * Takes a stored copy in; answers the fields where another administrator's change met this user's.
   * A copy read for a push (`mark`) may be older than a save that went since (see SaveWatch).
   */
  const take = useCallback(
    (stored: Partial<F>, by?: Who, mark?: ReadMark): string[] => {
      const landing = mark ? watch.landing(mark, stored) : { kind: "take" as const };
      if (landing.kind === "late") checkLate(landing.save, stored, by);
      if (landing.kind !== "take") return [];
      const moved = Object.keys(stored).filter((k) => JSON.stringify(stored[k]) !== JSON.stringify(ref.current.base[k]));
      for (const k of moved) note(k, stored[k], by);
      watch.noteOut(stored);
      const { clashes, told } = step({ type: "push", stored });
      if (clashes.length > 0) setTheirs((t) => ({ ...t, ...Object.fromEntries(clashes.map((k) => [k, stored[k]])) }));
      const who = by?.() ?? nameOf(told[0]);
      if (told.length > 0) toast.warning(`${capital(who)} changed this form: ${told.map((k) => `${label(k)} is now ${String(stored[k])}`).join("; ")}`, { description: HELD_NOTE });
      return clashes;
    },
    [step, label],
  );

  /** Takes in what this user's own write stored (settled after its answer was lost): never another's, so no note. */
  const own = useCallback(
    (stored: Partial<F>) => {
      const next = takeStored(ref.current, stored);
      put({ ...ref.current, base: next.base, values: next.values });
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
      watch.startRead();
      const clashes = take(await read());
      if (clashes.length === 0) return ref.current.values;
      watch.dropRead();
      warnNotSaved(clashes.map(label), nameOf(clashes[0]));
      return null;
    },
    [take, label],
  );

  const saved = useCallback(
    (from: F, sent: F) => {
      put({ ...ref.current, ...afterSave(ref.current, from, sent) });
      setTheirs((t) => Object.fromEntries(Object.entries(t).filter(([k]) => !(k in sent))));
    },
    [put],
  );

  const edited = useCallback(() => editedFields(ref.current), []);

  /**
   * After the answer of a save during which another user's change of a field it did not change
   * was seen: the form is read again and shows what the server holds; a field that holds the
   * save's old value again was put back by it, and the user is told and offered theirs back.
   */
  const checkPutBack = useCallback(
    async (going: SaveOut<F>, read: () => Promise<Partial<F>>, putBackFn?: (theirs: Partial<F>) => void): Promise<PutBack[]> => {
      if (!going.pushed && Object.keys(going.seen).length === 0) return [];
      watch.keep({ going, putBack: putBackFn });
      let after: Partial<F>;
      try {
        after = await read();
      } catch (err) {
        AppLogger.warn("[Form] the read after a save failed; what another administrator saved meanwhile is not checked:", err);
        return [];
      }
      // With what reads sent while it was out showed meanwhile.
      const settled = { ...(watch.kept(going.id)?.going ?? going), after };
      watch.keep({ going: settled, putBack: putBackFn });
      put(settleSeen(ref.current, settled, after));
      take(after);
      return tellPutBack(settled, putBackFn);
    },
    [put, take, step, label, form], // eslint-disable-line react-hooks/exhaustive-deps
  );

  /**
   * Sends a save of `values` (this user's `changed` fields over the stored copy read just before):
   * other users' saves seen while it is out are noted, and checked after its answer (`read`).
   */
  const sendWatched = useCallback(
    async <R>(values: F, changed: Array<keyof F & string>, send: () => Promise<{ result: R; stored?: F }>, read: () => Promise<Partial<F>>, putBackFn?: (theirs: Partial<F>) => void) => {
      watch.start(values, changed);
      let answer: { result: R; stored?: F };
      let going: SaveOut<F>;
      try {
        answer = await send();
      } finally {
        going = watch.finish(values, changed);
      }
      saved(values, answer.stored ?? values);
      return { result: answer.result, putBack: await checkPutBack(going, read, putBackFn) };
    },
    [saved, checkPutBack, watch],
  );

  /**
   * A save: nothing goes out while this user changed nothing (they are told so); else the stored
   * copy is read, a clash holds the save, and `send` gets the fresh values with the changed fields.
   */
  const submit = useCallback(
    async <R>({ read, send, unchanged, putBack: putBackFn }: Submit<F, R>): Promise<Submitted<R>> => {
      // Where an earlier press of this form sent what is to be saved and got no answer, that is
      // said, not that nothing was changed.
      const nothing = (values: F) => {
        const went = Object.keys(lastSent.current).filter((k) => JSON.stringify(lastSent.current[k]) === JSON.stringify(values[k]));
        if (went.length > 0) toast.info(alreadySentText(went.map((k) => ({ label: label(k), value: values[k] }))));
        else (unchanged ?? (() => toast.info(NOTHING_CHANGED)))(values);
        return { kind: "unchanged" } as const;
      };
      if (edited().length === 0) return nothing(ref.current.values);
      const values = await mergeFresh(read);
      if (values === null) return { kind: "held" };
      const changed = edited();
      if (changed.length === 0) return nothing(values);
      const mark = Object.fromEntries(changed.map((k) => [k, values[k]])) as Partial<F>;
      lastSent.current = { ...lastSent.current, ...mark };
      const unmark = () => {
        const rest = { ...lastSent.current };
        for (const k of changed) if (JSON.stringify(rest[k]) === JSON.stringify(mark[k])) delete rest[k];
        lastSent.current = rest;
      };
      try {
        const { result, putBack } = await sendWatched(values, changed, () => send(values, changed), read, putBackFn);
        unmark();
        return { kind: "sent", result, putBack };
      } catch (err) {
        // Without an answer it may be stored: a later press finding it stored is told so.
        if (!isWriteUnknown(err)) unmark();
        throw err;
      }
    },
    [edited, mergeFresh, sendWatched, label],
  );

  // A note lasts while the field still holds this user's own value.
  const clashes: Clash[] = useMemo(() => {
    const changed = new Set<string>(editedFields(state));
    return Object.entries(theirs)
      .filter(([k]) => changed.has(k))
      .map(([field, value]) => ({ field, label: label(field), theirs: value, by: nameOf(field) }));
  }, [theirs, state, label]);

  return { form, fieldProps, values: state.values, base: state.base, open, edit, update, take, reading, whoSaved: nameOf, own, mergeFresh, submit, sendWatched, saved, edited, clashes };
}

export type EditedFormHandle<F extends FormValues> = ReturnType<typeof useEditedForm<F>>;
