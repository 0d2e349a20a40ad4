"use client";
// The inline row's state and save procedure, for any record kind: form values with a snapshot,
// the save triggers (now, or 5 s after a chosen field is left), one save in flight, required
// documents and the row's own narration. The field checks, uniqueness checks, saves held behind
// an earlier write or the connection, a create whose outcome is unknown and a stored record like
// it are their own hooks'.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { toast } from "sonner";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { isWindowInactive, selectOnFocus } from "@/components/record-table/inputs";
import { logWriteError } from "@/lib/writes/write-toast";
import { AppLogger } from "@/lib/logger";
import { fillNarration, type NarrationField } from "@/lib/narrations";
import { answerReplaces, createSaveQueue, heldByDialog, OPENED, rowStep, thrownAway, typedElsewhere, typedIn, type LeaveRule, type RowEffect, type RowEvent, type RowState, type SaveRequest } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import { isWriteBusy, isWriteRefused, isWriteUnknown, offline, writeState } from "@/lib/server-api";
import { otherWindowValue, ownStoredValue, recordWriteKey, saveWaitsBehind } from "@/lib/writes/own-writes";
import { readStoredYear } from "@/lib/year";

import { recordLabel } from "./create-texts";
import { readableError } from "./errors";
import { dispatchChange, holdFocus, intoList, whereFocusWent, type HeldFocus } from "./row-focus";
import { missingDocumentsText, savedBase, savedValuesOf, sendAndEnd, sendRow, uniqueRuleOf } from "./row-save";
import { asSaveEnd } from "./save-echoes";
import type { RecordRowKind, RecordRowState, RowValues } from "./types";
import { useCreateOutcome } from "./use-create-outcome";
import { useHeldSaves } from "./use-held-saves";
import { useMatchChoice } from "./use-match-choice";
import { useRecordList } from "./record-list-context";
import { useFocusedBox } from "./typing-field";
import { namedText, NEEDS_ATTENTION, NEW_ROW_OPEN, NEW_ROW_OPEN_NOTE, tellChangedWhileOut, tellKept, tellKeptClosed, tellNotSaved, unseenText } from "./row-notes";
import { labelOf, useStoredRefresh } from "./use-stored-refresh";
import { useRowChecks } from "./use-row-checks";
import { useToldAfterCommit } from "./use-told-after-commit";
import { useUniqueCheck } from "./use-unique-check";

export type { RecordRowState } from "./types";

export const DELAYED_SAVE_MS = 5_000;

const json = (v: unknown) => JSON.stringify(v);

export function useRecordRow(
  kind: RecordRowKind,
  props: InlineRowProps<TableRecord>,
  year: number,
  rowRef: RefObject<HTMLElement | null>,
): RecordRowState {
  const isNew = props.initialData === undefined;
  // A record the client names itself can carry documents before it exists on the server.
  const newId = useMemo(() => (isNew ? kind.newId?.() : undefined), []); // eslint-disable-line react-hooks/exhaustive-deps
  const initial = useMemo(() => kind.valuesOf(props.initialData), []); // eslint-disable-line react-hooks/exhaustive-deps

  const valuesRef = useRef<RowValues>(initial);
  const [values, setValuesState] = useState<RowValues>(initial);
  const snapshot = useRef<string>(null!);
  snapshot.current ??= json(initial);
  const attempted = useRef(false);
  // The text the row filled in last, when the narration is still the row's own.
  const autoFilled = useRef<string | null>(null);
  const record = useRef<TableRecord | undefined>(props.initialData);
  // The row's own save answer last taken as its record.
  const answered = useRef<TableRecord | undefined>(undefined);
  // The row's state of keys, focus, saves and questions (see rowStep); `step` feeds it an event.
  const machine = useRef<RowState>(OPENED);
  const propsRef = useRef(props);
  propsRef.current = props;
  const yearRef = useRef(year);
  yearRef.current = year;
  const { errors, errorsRef, dateStatus, runChecks, refreshShown } = useRowChecks(kind, valuesRef, propsRef, yearRef);
  const openedYear = useRef(year);
  const mounted = useRef(true);
  const closed = useRef(false);
  const delayed = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lettingGo = useRef(false);
  // Values the user put in a box so far: a save's answer tells those typed after it went out.
  const keys = useRef(0);
  // This row, among the rows of its record the user typed in.
  const token = useRef({}).current;
  const recordKey = (r: TableRecord) => `${kind.kind}:${String(r.id)}`;
  const unique = useUniqueCheck(kind, valuesRef, record, yearRef);
  const [saving, setSaving] = useState(false);
  const [unsavedOpen, setUnsavedOpen] = useState(false);
  const tell = useToldAfterCommit(mounted);
  const list = useRecordList();
  const [, redraw] = useState(0);

  // A record whose stored narration is what its values build is still the row's own auto-fill.
  if (autoFilled.current === null && kind.buildNarration && !isNew) {
    const stored = String(initial.narration ?? "");
    if (stored !== "" && kind.buildNarration(initial) === stored) autoFilled.current = stored;
  }

  // The values the row opened or last saved with: a save sends what differs from them.
  const baseValues = (): RowValues => JSON.parse(snapshot.current) as RowValues;

  // The table hands the refreshed record after each update: its stored values come into the row.
  useStoredRefresh(kind, props.initialData, {
    record,
    answered,
    closed,
    snapshot,
    values: valuesRef,
    dateStatus,
    pushed: (moved, mine) => stepRef.current({ type: "push", moved, mine }, false),
    sendsHeld: () => machine.current.waiting !== null,
    sendsItself: () => {
      const { phase, resume, waiting } = machine.current;
      const at = phase === "asking" ? resume : phase;
      return waiting !== null || ((at === "saving" || at === "held") && lastSent.current === json(valuesRef.current));
    },
    autoFilled,
    columns: () => propsRef.current.columns,
    setValues: (next) => {
      setValues(next);
      refreshShown();
    },
  });

  const setValues = (next: RowValues) => {
    valuesRef.current = next;
    if (mounted.current) setValuesState(next);
  };

  const setField = useCallback(
    (field: string, value: unknown) => {
      keys.current += 1;
      if (record.current) typedIn(recordKey(record.current), field, token);
      step({ type: "key", field });
      let next: RowValues = { ...valuesRef.current, [field]: value };
      if (kind.derive) next = kind.derive(next, field);
      if (kind.buildNarration && field !== "narration") {
        const current: NarrationField = { narration: String(next.narration ?? ""), autoFilled: autoFilled.current };
        const filled = fillNarration(current, kind.buildNarration(next), { showPlaceholder: kind.narrationPlaceholder });
        if (filled !== current) {
          next = { ...next, narration: filled.narration };
          autoFilled.current = filled.autoFilled;
        }
      }
      setValues(next);
      unique.clear(field);
      if (attempted.current) runChecks();
      else refreshShown();
    },
    [kind, runChecks, refreshShown], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const cancelDelayed = () => {
    if (delayed.current !== null) clearTimeout(delayed.current);
    delayed.current = null;
  };

  const finish = (how: "success" | "cancel") => {
    closed.current = true;
    // Closed without saving: what it held is no later save's to send.
    if (how === "cancel" && record.current) thrownAway(recordKey(record.current), Object.keys(valuesRef.current), token);
    cancelDelayed();
    queue.dropWaiting();
    createOutcome.close();
    if (!mounted.current) return;
    // The box with focus lets it go before the row leaves the page: a focused box taken out of
    // the page has the browser lay out the page there and then, in the middle of the drawing.
    letGoOfFocus();
    if (how === "success") propsRef.current.onSuccess();
    else propsRef.current.onCancel();
  };

  // A create whose outcome was unknown, found stored, is the row's saved record: the row closes,
  // unless the user changed it since (the next save then updates it).
  const createOutcome = useCreateOutcome(kind.kind, kind.noun, {
    alive: () => mounted.current && !closed.current,
    ended: () => setSaving(false),
    found: (found, sent) => {
      // A record like it shown meanwhile is no longer the question.
      match.clear();
      snapshot.current = json(savedValuesOf(kind, sent));
      if (json(valuesRef.current) === json(sent)) {
        asSaveEnd(() => {
          dispatchChange({ type: kind.entityName, action: "create", data: found });
          finish("success");
        });
      } else {
        record.current = found as TableRecord;
        redraw((n) => n + 1);
      }
    },
    refused: (error) => showRefusal(error),
    matched: (found) => match.offer(found),
    saveAgain: () => void save(true),
  });

  const match = useMatchChoice({
    kind: kind.kind,
    values: () => valuesRef.current,
    setValues: (next) => setValues(next),
    year: () => yearRef.current,
    close: () => finish("cancel"),
    save: (close) => void save(close),
    release: () => createOutcome.release(),
    // The question holds the row like its other dialogs: the focus it takes leaves no box.
    asking: (open) => stepRef.current(open ? { type: "dialog-open", dialog: "match" } : { type: "dialog-close", dialog: "match" }),
  });

  const showRefusal = (error: unknown) => {
    const text = readableError(error);
    const rule = uniqueRuleOf(kind, text);
    if (rule) unique.set(rule.field, rule.message);
    else toast.error(text);
  };

  // A save of a row no longer on the page that its checks stop: no box shows why, so the note
  // names the record and each field.
  const blockedGone = (messages: Readonly<Record<string, string>>) => {
    if (mounted.current) return false;
    const columns = propsRef.current.columns;
    tellNotSaved(recordLabel(valuesRef.current) || `A ${kind.noun}`, ` ${namedText(messages, columns, (f) => labelOf(columns, f))}.`);
    return true;
  };

  const saveTask = async ({ close }: SaveRequest): Promise<boolean> => {
    if (closed.current) return true;
    // A create that may be stored is not sent again before its outcome is known; one that found
    // another's record like it waits for the user's choice.
    if (!record.current && createOutcome.unsettled()) {
      createOutcome.remind();
      return false;
    }
    if (!record.current && match.blocks()) return false;
    // With no check out, the save goes on in the event that asked for it: the row shows it is
    // saving in the drawing that shows what was typed, not in one more after it.
    const checks = unique.settled();
    if (checks) await checks;
    cancelDelayed();
    const shownErrors = { ...errorsRef.current, ...unique.errorsRef.current };
    if (Object.keys(shownErrors).length > 0) {
      if (blockedGone(shownErrors)) return false;
      // Each box left while a message shows tries a save: the one summary is shown again, not
      // stacked once per try.
      toast.error(NEEDS_ATTENTION, { id: NEEDS_ATTENTION, description: unseenText(shownErrors, propsRef.current.columns) });
      return false;
    }
    attempted.current = true;
    const values = valuesRef.current;
    const issues = runChecks();
    if (issues.length > 0) {
      if (blockedGone(Object.fromEntries(issues.map((i) => [i.field, i.message])))) return false;
      // A rule on a field the user is not shown never blocks in silence.
      const unseen = unseenText(Object.fromEntries(issues.map((i) => [i.field, i.message])), propsRef.current.columns);
      if (unseen) toast.error(NEEDS_ATTENTION, { id: NEEDS_ATTENTION, description: unseen });
      return false;
    }
    const missing = missingDocumentsText(kind, values, propsRef.current.documentConfigs, propsRef.current.pageConfig);
    if (missing) {
      toast.error(missing, { id: missing });
      return false;
    }
    const opened = record.current;
    // Typed back to the saved values while another user's value came in, or while a write of the
    // record is out: still the user's to send.
    if (opened && json(values) === snapshot.current && !unsent()) {
      if (close) finish("success");
      return true;
    }

    // The connection is down: nothing goes out now, and the row says so at once.
    if (offline()) return held.offline(opened ? recordLabel(values) || `This ${kind.noun}` : recordLabel(values) || `The new ${kind.noun}`);
    if (mounted.current) setSaving(true);
    if (!opened) match.sent();
    const closes = !opened || close;
    const watch = createOutcome.watch((request) => kind.create(request, { key: createOutcome.key }));
    const base = baseValues();
    // A field typed over since in another row of the record is that row's to send.
    const elsewhere = opened ? typedElsewhere(recordKey(opened), Object.keys(values), token) : [];
    const sending: RowValues = elsewhere.length === 0 ? values : { ...values, ...Object.fromEntries(elsewhere.map((f) => [f, base[f]])) };
    // A box typed in since the last save is the user's, even typed back to the base.
    const typed = machine.current.typed.filter((f) => !elsewhere.includes(f));
    sentFields.current = Object.keys(sending).filter((f) => json(sending[f]) !== json(base[f]) || typed.includes(f));
    const keysAtSend = keys.current;
    lastSent.current = json(values);
    try {
      const sent = sendAndEnd(
        () => sendRow(kind, sending, opened, { year: yearRef.current, newId, creating: watch.creating, base, createKey: createOutcome.key, typed, shown: watch.shown }).finally(watch.ended),
        ({ saved, record: stored, told: text, change }) => {
          // The save sent a snapshot: its answer settles only that. What the user typed after it
          // went out stays typed, and the row stays open with it for the next save.
          const typedSince = keys.current !== keysAtSend && json(valuesRef.current) !== json(values);
          // A box typed over since it was sent stays the user's.
          sentFields.current = sentFields.current.filter((f) => json(valuesRef.current[f]) === json(values[f]));
          // The answer is older than a push of the record taken in while it was out: the push stays.
          if (opened && stored && (!record.current || answerReplaces(stored, record.current, opened))) record.current = answered.current = stored;
          // Created, the row is on its record: what was typed since, or a save asked for
          // meanwhile, updates it, never creates it again.
          if (!opened && change.data) record.current = answered.current = change.data as TableRecord;
          snapshot.current = json(savedBase(saved, base, baseValues()));
          // A row gone meanwhile (its save held until the connection was back, say) names its record.
          tell(text !== null && !mounted.current ? `${text}: ${recordLabel(values) || kind.noun}` : text);
          if (!typedSince && elsewhere.length === 0 && saved !== values && json(valuesRef.current) === json(values)) setValues(saved);
          if (mounted.current) setSaving(false);
          // A save asked for while this one was out goes next: the row's step closes it after that.
          const next = machine.current.waiting !== null;
          if (closes && !typedSince && !next) finish("success");
        },
      );
      // The box keeps the focus while the server works: a correction typed at once goes into it
      // (the row lets go of the focus as it closes).
      await sent;
      return true;
    } catch (error) {
      logWriteError("Failed to save", error);
      if (watch.lost(error, values)) return false;
      // An edit without an answer, or one not sent while the record's earlier write is still
      // out: not a refusal. The write path keeps the row's next save until that write is
      // answered or settled, whether or not the row is still open then.
      if (isWriteUnknown(error)) {
        // Found stored, what it sent is the row's saved state: a save held behind it sends only
        // what was typed since, never that again over a later change.
        const sent = sentFields.current;
        // Named by the columns the user is shown (a clerk's narration follows the amount unseen).
        const columns = propsRef.current.columns;
        const fields = sent.filter((f) => columns.some((c) => c.id === f)).map((f) => labelOf(columns, f)).join(", ");
        const named = `${recordLabel(values) || `This ${kind.noun}`}${fields ? `: ${fields}` : ""}`;
        held.unknown(error, named, () => {
          snapshot.current = json(savedBase(savedValuesOf(kind, values), base, baseValues()));
          return sent.filter((f) => json(valuesRef.current[f]) === json(values[f]));
        });
      } else if (isWriteBusy(error)) held.busy(error);
      else if (!isWriteRefused(error) && offline()) held.offline(recordLabel(values) || (opened ? `This ${kind.noun}` : `The new ${kind.noun}`));
      else showRefusal(error);
      if (mounted.current) setSaving(false);
      return false;
    }
  };

  // Takes focus out of the row, if it is there, without the blur counting as leaving a field.
  const letGoOfFocus = (): HeldFocus | null => {
    const focused = document.activeElement;
    if (!(focused instanceof HTMLElement) || !rowRef.current?.contains(focused)) return null;
    const held = holdFocus(focused);
    lettingGo.current = true;
    try {
      focused.blur();
    } finally {
      lettingGo.current = false;
    }
    return held;
  };

  const taskRef = useRef(saveTask);
  taskRef.current = saveTask;
  // The values the row's last save sent.
  const lastSent = useRef<string | null>(null);
  const changedNow = () => json(valuesRef.current) !== snapshot.current;
  // What the row holds that no save of it sent: changed since the last save, or typed back to
  // the saved values while another save is out.
  const unsent = () => {
    const { phase, resume } = machine.current;
    const out = ["saving", "unknown", "held"].includes(phase === "asking" ? resume : phase) && lastSent.current !== null && json(valuesRef.current) !== lastSent.current;
    // Typed in while a write of the record is out: it may change that box before this lands.
    const behind = machine.current.typed.length > 0 && record.current !== undefined && writeState(recordWriteKey(kind.kind, record.current.id)) !== "idle";
    // Typed in, and not what is stored now (a push moved it under the box): still to be sent.
    const stored = record.current ? kind.valuesOf(record.current) : null;
    const moved = stored !== null && machine.current.typed.some((f) => f in stored && json(valuesRef.current[f]) !== json(stored[f]));
    return changedNow() || out || behind || moved;
  };
  // A row no longer open hears the record as read back like a push; an open row hears it from the list's read.
  const readBack = async () => {
    const opened = record.current;
    if (!opened || mounted.current) return;
    pushedWhileGone(opened, (await ServerApi.getRecoEntry(kind.kind, opened.id as never)) as unknown as Record<string, unknown>);
  };
  const held = useHeldSaves({ machine, closed, changedNow, step: (event) => stepRef.current(event), readBack });
  // The fields the save sent as this user's changes.
  const sentFields = useRef<string[]>([]);
  const queue = useMemo(
    () =>
      createSaveQueue(async (request) => {
        held.ended.current = null;
        sentFields.current = [];
        const ok = await taskRef.current(request);
        const outcome = ok ? "saved" : (held.ended.current ?? "refused");
        stepRef.current({ type: "answer", outcome, changed: changedNow(), sent: sentFields.current, close: request.close });
        return ok;
      }),
    [],
  );

  // The last save the row's state sent out, for the caller that waits on it.
  const lastSave = useRef<Promise<boolean>>(Promise.resolve(false));
  const focusTarget = useRef<{ el: Element; from: EventTarget | null } | null>(null);

  const carry = (effect: RowEffect) => {
    switch (effect.type) {
      case "wait":
        return held.tellWait();
      case "save":
        lastSave.current = queue.trigger({ close: effect.close });
        return;
      case "save-later":
        return scheduleDelayed();
      case "unsaved": {
        // A new row taken away (the working year changed in another window, another page) keeps
        // nothing of what was typed: the user is told what was not saved.
        const year = readStoredYear();
        const why = year !== openedYear.current ? ` The working year changed to ${year}.` : "";
        tellNotSaved(recordLabel(valuesRef.current) || "The new record", why);
        return;
      }
      case "ask":
        return setUnsavedOpen(true);
      case "close":
        setUnsavedOpen(false);
        if (effect.read && list) return closeOnStored(list.readStored);
        return finish("cancel");
      case "take":
        return takeWaiting(effect.fields);
      case "select":
        if (focusTarget.current) selectOnFocus(focusTarget.current.el, focusTarget.current.from);
        return;
      case "kept": {
        const labels = effect.fields.map((f) => labelOf(propsRef.current.columns, f));
        const stored = record.current;
        const theirWindow = stored !== undefined && effect.fields.every((f) => otherWindowValue(kind.kind, stored, f));
        if (mounted.current) return void tellKept(labels, theirWindow);
        // The row is gone: the note names the record, and sending it anyway needs no row.
        tellKeptClosed(recordLabel(valuesRef.current) || `A ${kind.noun}`, labels, theirWindow ? "your other window" : "another user", () => stepRef.current({ type: "enter", close: true }));
        return;
      }
      case "hold":
      case "tell":
        return;
    }
  };

  // `carryOut` false: the caller carries the effects out itself (a push's).
  const step = (event: RowEvent, carryOut = true): RowEffect[] => {
    const { state, effects } = rowStep(machine.current, event);
    // The waiting save went out (or was dropped): its note goes.
    if (machine.current.waiting && !state.waiting) toast.dismiss(held.waitToast);
    machine.current = state;
    // A save held behind the record's unknown write: that write's settling is not what the row shows.
    if (state.phase === "held" && state.waiting && record.current) saveWaitsBehind(kind.kind, record.current.id);
    if (carryOut) for (const effect of effects) carry(effect);
    return effects;
  };
  const stepRef = useRef(step);
  stepRef.current = step;

  const save = useCallback((close: boolean): Promise<boolean> => {
    lastSave.current = Promise.resolve(false);
    stepRef.current({ type: "enter", close });
    return lastSave.current;
  }, []);

  // Another user's values that waited while their box held the focus go in once it is left, into
  // the fields the user did not type in.
  const takeWaiting = (fields: readonly string[]) => {
    const stored = record.current ? kind.valuesOf(record.current) : null;
    if (!stored || closed.current) return;
    const base = baseValues();
    let next = valuesRef.current;
    let nextBase = base;
    for (const field of fields) {
      if (json(next[field]) !== json(base[field])) continue;
      next = { ...next, [field]: stored[field] };
      nextBase = { ...nextBase, [field]: stored[field] };
    }
    if (next === valuesRef.current) return;
    snapshot.current = json(nextBase);
    setValues(next);
    refreshShown();
  };

  // The box focused is reported before any key can land: it is the user's from now on.
  useFocusedBox(rowRef, (field, el, from) => {
    if (closed.current) return;
    focusTarget.current = { el, from };
    try {
      stepRef.current({ type: "focus", field });
    } finally {
      focusTarget.current = null;
    }
  });

  const scheduleDelayed = () => {
    cancelDelayed();
    delayed.current = setTimeout(() => {
      delayed.current = null;
      stepRef.current({ type: "timer" });
    }, DELAYED_SAVE_MS);
  };

  // The row leaves the table (another row opened, the page changed): what the row's state says
  // of it decides: a waiting delayed save, or an edit whose leave has not been heard yet, is
  // saved now rather than lost. Cancel and Discard closed the row first, so they save nothing.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (closed.current) return;
      cancelDelayed();
      const creates = record.current === undefined;
      const changed = creates ? typedNew() && !createOutcome.unsettled() : unsent();
      stepRef.current({ type: "gone", changed, creates });
      const opened = record.current;
      if (opened && !closed.current && savePending()) held.hearWhileGone(kind.kind, opened.id, () => !closed.current && savePending(), (data) => pushedWhileGone(opened, data));
    };
  }, [queue]);

  // What the user typed into a new row: its serial number and narration are the row's own.
  const typedNew = () => Object.keys(valuesRef.current).some((k) => k !== "slNo" && k !== "narration" && json(valuesRef.current[k]) !== json(initial[k]));

  // "Add Record" again while this new row is open: a create that goes on by itself (out, held
  // until the connection is back, or waiting to be settled) lets the row make way for a new one;
  // what was typed and not yet saved keeps the row, and the user is told why.
  const addAgainSeen = useRef(props.addAgain ?? 0);
  useEffect(() => {
    const asked = props.addAgain ?? 0;
    if (asked === addAgainSeen.current || closed.current) return;
    addAgainSeen.current = asked;
    if (savePending() || createOutcome.unsettled()) return propsRef.current.onMakeRoom?.();
    if (typedNew()) toast.info(NEW_ROW_OPEN, { id: NEW_ROW_OPEN, description: NEW_ROW_OPEN_NOTE });
    rowRef.current?.querySelector<HTMLElement>("input:not([disabled])")?.focus();
  }, [props.addAgain]); // eslint-disable-line react-hooks/exhaustive-deps

  // A save of the row is out, or waits to go.
  const savePending = () => {
    const { phase, resume, waiting } = machine.current;
    const at = phase === "asking" ? resume : phase;
    return waiting !== null || at === "saving" || at === "held";
  };

  // A change of the record pushed after the row left the page: the row's state hears which of its
  // fields moved from the row's base, and which of them this page stored: the row's last save (its
  // answer and echo come before the save's end moves the base), another row of the record the
  // user typed them in since, or a write of the page's that got no answer in time.
  const pushedWhileGone = (opened: TableRecord, data: Record<string, unknown>) => {
    const fresh = { ...(record.current ?? opened), ...data, id: opened.id } as TableRecord;
    record.current = fresh;
    const stored = kind.valuesOf(fresh);
    const base = baseValues();
    const sent = lastSent.current === null ? {} : (JSON.parse(lastSent.current) as RowValues);
    const moved = Object.keys(stored).filter((f) => json(stored[f]) !== json(base[f]));
    const elsewhere = typedElsewhere(recordKey(opened), moved, token);
    const mine = moved.filter((f) => (f in sent && json(stored[f]) === json(sent[f])) || elsewhere.includes(f) || ownStoredValue(kind.kind, fresh, f));
    const effects = stepRef.current({ type: "push", moved, mine }, false);
    // No row shows it: a field the save out sent that another user changed meanwhile is told here,
    // the record named, as the save may reach the server after their change and replace it.
    const told = effects.flatMap((e) => (e.type === "tell" ? e.fields : []));
    const theirs = told.filter((f) => f in sent && !mine.includes(f) && !otherWindowValue(kind.kind, fresh, f));
    if (theirs.length > 0) tellChangedWhileOut(recordLabel(valuesRef.current) || `A ${kind.noun}`, theirs.map((f) => labelOf(propsRef.current.columns, f)));
  };

  const leave = (field: string, next: EventTarget | null) => {
    // A closed row's boxes lose focus as they leave the page, and a closing save lets go of it:
    // nothing is left to check or save. A dialog the row opened taking the focus is not leaving.
    if (closed.current || lettingGo.current || heldByDialog(machine.current)) return;
    const current = valuesRef.current[field];
    const cleaned = kind.left ? kind.left(field, current) : current;
    if (cleaned !== current) setField(field, cleaned);
    runChecks(field);
    const inactive = isWindowInactive();
    const opened = record.current !== undefined;
    const isUnique = kind.unique.some((u) => u.field === field);
    // A new row is not created from a field that saves late.
    const createsNew = !opened && kind.createOnLeave === true && !kind.delayedFields.includes(field);
    const saves = (opened || createsNew) && !inactive;
    whereFocusWent(next, rowRef.current, (leavesRow, landed) => {
      // Focus gone into the box's own list has not left the box.
      if (intoList(landed) || closed.current) return;
      // Whether a dialog of the row holds it is the row state's to say (the attach dialog is
      // open from the press on its button): focus on a button of the row has left the box.
      const rule: LeaveRule = !saves || isUnique ? "none" : kind.delayedFields.includes(field) ? "later" : "now";
      stepRef.current({ type: "leave", field, to: leavesRow ? "out" : "row", rule });
      if (isUnique && !heldByDialog(machine.current)) {
        const after: LeaveRule = !saves ? "none" : kind.delayedFields.includes(field) ? "later" : "now";
        void unique.check(field, cleaned).then((free) => {
          if (!closed.current) stepRef.current({ type: "unique", free, to: leavesRow ? "out" : "row", rule: after });
        });
      }
    });
  };

  // From a button of the row (Tab onto it from the last box saved that box): going on out of
  // the row leaves it. Into an open list is not leaving; whether a dialog of the row holds it is
  // the row state's to say.
  const leaveRow = (next: EventTarget | null) => {
    if (closed.current || lettingGo.current) return;
    whereFocusWent(next, rowRef.current, (leavesRow, landed) => {
      if (leavesRow && !intoList(landed) && !closed.current) stepRef.current({ type: "leave-row" });
    });
  };

  const chosen = () => {
    if (record.current !== undefined) void save(false);
  };

  // The row stops saving and goes at once, and the list reads what the server holds: a row kept
  // open for that read (long after a drop) would take keys only to throw them away. A read that
  // fails leaves the list to its next read (after a reconnection, or the write's settling).
  const closeOnStored = (read: () => Promise<unknown>) => {
    void read().catch((error) => AppLogger.warn("Could not read the record's stored state:", error));
    finish("cancel");
  };

  const cancel = () => void step({ type: "cancel" });

  // Escape asks whenever the row holds what no save of it sent: typed back to the saved values
  // while another save is out is a change too.
  const requestCancel = () => void step({ type: "escape", changed: unsent() });

  const answerQuestion = (choice: "stay" | "discard" | "save") => {
    if (choice !== "discard") setUnsavedOpen(false);
    step({ type: "dialog-close", dialog: "question", choice });
  };

  // A new row takes its serial number from the server; the snapshot follows it.
  useEffect(() => {
    if (!isNew) return;
    ServerApi.getNextSlNo(kind.kind, year).then(
      (slNo) => {
        if (!mounted.current) return;
        const next = { ...valuesRef.current, slNo: String(slNo) };
        if (!kind.serialIsChange) snapshot.current = json({ ...JSON.parse(snapshot.current), slNo: String(slNo) });
        setValues(next);
      },
      (error) => AppLogger.error("Failed to fetch next slNo:", error),
    );
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const errorOf = (field: string) => unique.errors[field] ?? errors[field];

  return {
    values,
    current: () => valuesRef.current,
    isNew,
    record: record.current,
    recordId: record.current ? record.current.id : newId,
    saving,
    errorOf,
    setField,
    setDateStatus: (field, status) => {
      dateStatus.current = { ...dateStatus.current, [field]: status };
    },
    validateField: (field) => void runChecks(field),
    leave,
    leaveRow,
    chosen,
    save,
    requestCancel,
    cancel,
    unsavedOpen,
    setUnsavedOpen,
    answerQuestion,
    setDialogOpen: (dialog, open) => {
      if (open !== machine.current.dialogs.includes(dialog)) step(open ? { type: "dialog-open", dialog } : { type: "dialog-close", dialog });
    },
    match: match.choice,
  };
}

export { HELD_SAVE, KEPT, NEEDS_ATTENTION, NOT_SAVED, NOT_SAVED_YET, NOT_SHOWN, SEND_ANYWAY } from "./row-notes";
