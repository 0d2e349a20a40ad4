"use client";
// The inline row's state and save procedure, for any record kind: form values with a snapshot,
// the save triggers (now, or 5 s after a chosen field is left), one save in flight, required
// documents and the row's own narration. The field checks, uniqueness checks, saves held behind
// an earlier write or the connection, a create whose outcome is unknown and a stored record like
// it, the save itself, the state's effects, leaving a box, Add Record again and a gone row's
// pushes are their own hooks' and modules'.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { toast } from "sonner";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { logWriteError } from "@/lib/writes/write-toast";
import { fillNarration, type NarrationField } from "@/lib/narrations";
import { answerReplaces, createSaveQueue, OPENED, rowStep, thrownAway, typedElsewhere, typedIn, type RowEffect, type RowEvent, type RowState, type SaveRequest } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import { saveWaitsBehind } from "@/lib/writes/own-writes";

import { recordLabel } from "./create-texts";
import { readableError } from "./errors";
import { pushedWhileGone, type GoneRow } from "./closed-row-pushes";
import { dispatchChange } from "./row-focus";
import { carryEffect, type EffectRow } from "./row-effects";
import { savedValuesOf, uniqueRuleOf } from "./row-save";
import { holdsUnsent, saveIsPending } from "./row-pending";
import { saveRow } from "./row-save-task";
import { asSaveEnd } from "./save-echoes";
import type { RecordRowKind, RecordRowState, RowValues } from "./types";
import { useCreateOutcome } from "./use-create-outcome";
import { useHeldSaves } from "./use-held-saves";
import { useMatchChoice } from "./use-match-choice";
import { useRecordList } from "./record-list-context";
import { namedText, NEEDS_ATTENTION, tellNotSaved, unseenText } from "./row-notes";
import { labelOf, useStoredRefresh } from "./use-stored-refresh";
import { useAddAgain } from "./use-add-again";
import { useNextSerial } from "./use-next-serial";
import { useRowChecks } from "./use-row-checks";
import { useRowLeaving } from "./use-row-leaving";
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
  const takeStored = useStoredRefresh(kind, props.initialData, {
    record,
    answered,
    closed,
    snapshot,
    values: valuesRef,
    dateStatus,
    pushed: (moved, mine) => stepRef.current({ type: "push", moved, mine }, false),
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
    // A row closed while its save was out shows no box: the note names the record and the field.
    if (closed.current || !mounted.current) {
      const columns = propsRef.current.columns;
      const why = rule ? namedText({ [rule.field]: rule.message }, columns, (f) => labelOf(columns, f)) : text;
      return void tellNotSaved(recordLabel(valuesRef.current) || `A ${kind.noun}`, ` ${why.replace(/\.$/, "")}.`);
    }
    if (rule) unique.set(rule.field, rule.message);
    else toast.error(text);
  };

  // The values the row's last save sent.
  const lastSent = useRef<string | null>(null);
  const changedNow = () => json(valuesRef.current) !== snapshot.current;
  const unsent = () => holdsUnsent(kind, machine.current, valuesRef.current, lastSent.current, record.current, changedNow());
  const goneRow = (): GoneRow => ({ kind, record, values: valuesRef, lastSent, token, recordKey, base: baseValues, columns: () => propsRef.current.columns, step: (event, carryOut) => stepRef.current(event, carryOut) });
  // The record as read back: an open row takes it as the list's read would hand it (that read may
  // answer after the save went), a row no longer open hears it like a push.
  const readBack = async () => {
    const opened = record.current;
    if (!opened) return;
    const data = (await ServerApi.getRecoEntry(kind.kind, opened.id as never)) as unknown as Record<string, unknown>;
    if (!mounted.current) return pushedWhileGone(goneRow(), opened, data);
    if (!closed.current) takeStored({ ...(record.current ?? opened), ...data, id: opened.id } as TableRecord);
  };
  const held = useHeldSaves({ machine, closed, changedNow, step: (event) => stepRef.current(event), readBack });
  // The fields the save sent as this user's changes.
  const sentFields = useRef<string[]>([]);
  const saveTask = (request: SaveRequest) =>
    saveRow(
      { kind, closed, mounted, record, answered, snapshot, valuesRef, machine, attempted, keys, lastSent, sentFields, propsRef, yearRef, errorsRef, token, newId, createOutcome, match, unique, held },
      { cancelDelayed, runChecks, unsent, finish, setSaving, baseValues, recordKey, tell, setValues, showRefusal, serialRead },
      request,
    );
  const taskRef = useRef(saveTask);
  taskRef.current = saveTask;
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

  const leaving = useRowLeaving({
    kind,
    rowRef,
    closed,
    machine,
    values: valuesRef,
    opened: () => record.current !== undefined,
    setField,
    runChecks,
    checkUnique: (field, value) => unique.check(field, value),
    step: (event) => stepRef.current(event),
  });
  const { letGoOfFocus, leave, leaveRow } = leaving;

  const effectRow: EffectRow = {
    kind,
    values: valuesRef,
    record,
    snapshot,
    closed,
    mounted,
    openedYear,
    focusTarget: leaving.focusTarget,
    columns: () => propsRef.current.columns,
    readStored: list ? list.readStored : null,
    tellWait: () => held.tellWait(),
    saveNow: (close) => void (lastSave.current = queue.trigger({ close })),
    saveLater: () => scheduleDelayed(),
    setUnsavedOpen,
    cancel: () => finish("cancel"),
    setValues,
    refreshShown,
    step: (event) => stepRef.current(event),
  };
  const carry = (effect: RowEffect) => carryEffect(effectRow, effect);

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
      if (!opened || closed.current || !savePending()) return;
      const gone = goneRow();
      held.hearWhileGone(kind.kind, opened.id, () => !closed.current && savePending(), (data) => pushedWhileGone(gone, opened, data));
    };
  }, [queue]);

  // What the user typed into a new row: its serial number and narration are the row's own.
  const typedNew = () => Object.keys(valuesRef.current).some((k) => k !== "slNo" && k !== "narration" && json(valuesRef.current[k]) !== json(initial[k]));

  // "Add Record" again while this new row is open.
  useAddAgain(props.addAgain, {
    closed,
    rowRef,
    goesOn: () => savePending() || createOutcome.unsettled(),
    typedNew: () => typedNew(),
    makeRoom: () => propsRef.current.onMakeRoom?.(),
  });

  const savePending = () => saveIsPending(machine.current);

  const chosen = () => {
    if (record.current !== undefined) void save(false);
  };

  const cancel = () => void step({ type: "cancel" });

  // Escape asks whenever the row holds what no save of it sent: typed back to the saved values
  // while another save is out is a change too. While a save is out, the step asks only about
  // what was typed after it took its values.
  const requestCancel = () => void step({ type: "escape", changed: unsent() });

  const answerQuestion = (choice: "stay" | "discard" | "save") => {
    if (choice !== "discard") setUnsavedOpen(false);
    step({ type: "dialog-close", dialog: "question", choice });
  };

  // A new row takes its serial number from the server; the snapshot follows it.
  // A create out, or whose outcome is unknown, went with its serial number: none is read in under it.
  const creates = () => record.current === undefined && !createOutcome.unsettled() && !(lastSent.current !== null && saveIsPending(machine.current));
  const serialRead = useNextSerial(isNew, kind, year, { values: valuesRef, snapshot, setValues, creates });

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
