"use client";
// The inline row's state and save procedure, for any record kind: form values with a snapshot,
// field checks on leave, uniqueness checks, the save triggers (now, or 5 s after a chosen field
// is left), one save in flight, required documents, the row's own narration and field memory.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { toast } from "sonner";

import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { isWindowInactive } from "@/components/record-table/inputs";
import { EVENTS } from "@/lib/constants";
import { missingRequiredDocuments } from "@/lib/documents";
import { AppLogger } from "@/lib/logger";
import { fillNarration, narrationForSave, type NarrationField } from "@/lib/narrations";
import type { MaskedDateStatus } from "@/lib/records/inline";
import { createSaveQueue, rowChanges, type SaveRequest } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";

import { readableError } from "./errors";
import type { RecordRowKind, RowValues } from "./types";

export const DELAYED_SAVE_MS = 5_000;
export const NEEDS_ATTENTION = "Some fields need attention";

type Errors = Readonly<Record<string, string>>;

export interface RecordRowState {
  values: RowValues;
  isNew: boolean;
  record?: TableRecord;
  /** The opened record's id, or the id a new row will be created with (when the kind names one). */
  recordId?: string | number;
  saving: boolean;
  /** The field's validation or uniqueness message. */
  errorOf(field: string): string | undefined;
  setField(field: string, value: unknown): void;
  setDateStatus(field: string, status: MaskedDateStatus): void;
  validateField(field: string): void;
  /** A box was left: pad, check uniqueness, then save now or later as the field asks. */
  leave(field: string, next: EventTarget | null): void;
  /** A value was chosen (a select or a flag): an opened record saves and stays open. */
  chosen(): void;
  /** Saves (create or changed fields); resolves true when saved. */
  save(close: boolean): Promise<boolean>;
  /** Escape or the cancel check: closes an untouched row, else asks. */
  requestCancel(): void;
  /** Closes at once without saving (the cancel button, "Discard"). */
  discard(): void;
  unsavedOpen: boolean;
  setUnsavedOpen(open: boolean): void;
}

const json = (v: unknown) => JSON.stringify(v);

function leavesRow(next: EventTarget | null, row: HTMLElement | null): boolean {
  return !(next instanceof Node) || !row || !row.contains(next);
}

function whereFocusWent(next: EventTarget | null, row: HTMLElement | null, then: (leaves: boolean) => void) {
  if (next !== null) return then(leavesRow(next, row));
  setTimeout(() => {
    const active = document.activeElement;
    then(leavesRow(active === document.body ? null : active, row));
  }, 0);
}

function dispatchChange(detail: Record<string, unknown>) {
  window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail }));
}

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
  const snapshot = useRef(json(initial));
  const [errors, setErrors] = useState<Errors>({});
  const [uniqueErrors, setUniqueErrors] = useState<Errors>({});
  const errorsRef = useRef<{ check: Errors; unique: Errors }>({ check: {}, unique: {} });
  errorsRef.current = { check: errors, unique: uniqueErrors };
  const attempted = useRef(false);
  const dateStatus = useRef<Record<string, MaskedDateStatus | undefined>>({});
  // The text the row filled in last, when the narration is still the row's own.
  const autoFilled = useRef<string | null>(null);
  const record = useRef<TableRecord | undefined>(props.initialData);
  const propsRef = useRef(props);
  propsRef.current = props;
  const yearRef = useRef(year);
  yearRef.current = year;
  const mounted = useRef(true);
  const closed = useRef(false);
  const delayed = useRef<ReturnType<typeof setTimeout> | null>(null);
  const uniquePending = useRef(new Map<string, Promise<unknown>>());
  const [saving, setSaving] = useState(false);
  const [unsavedOpen, setUnsavedOpen] = useState(false);

  // A record whose stored narration is what its values build is still the row's own auto-fill.
  if (autoFilled.current === null && kind.buildNarration && !isNew) {
    const stored = String(initial.narration ?? "");
    if (stored !== "" && kind.buildNarration(initial) === stored) autoFilled.current = stored;
  }

  // The table hands the refreshed record after each update; the form keeps its values.
  useEffect(() => {
    if (props.initialData) record.current = props.initialData;
  }, [props.initialData]);

  const checkContext = () => ({ year: yearRef.current, requiredFields: propsRef.current.requiredFields, dateStatus: dateStatus.current });

  const runChecks = useCallback(
    (only?: string) => {
      const issues = kind.check(valuesRef.current, checkContext());
      setErrors((prev) => {
        if (only === undefined) return Object.fromEntries(issues.map((i) => [i.field, i.message]));
        const hit = issues.find((i) => i.field === only);
        if (hit && prev[only] === hit.message) return prev;
        if (!hit && !(only in prev)) return prev;
        const next = { ...prev };
        if (hit) next[only] = hit.message;
        else delete next[only];
        return next;
      });
      return issues;
    },
    [kind], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const setValues = (next: RowValues) => {
    valuesRef.current = next;
    if (mounted.current) setValuesState(next);
  };

  const setField = useCallback(
    (field: string, value: unknown) => {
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
      setUniqueErrors((prev) => {
        if (!(field in prev)) return prev;
        const { [field]: _gone, ...rest } = prev;
        return rest;
      });
      if (attempted.current) runChecks();
    },
    [kind, runChecks], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const cancelDelayed = () => {
    if (delayed.current !== null) clearTimeout(delayed.current);
    delayed.current = null;
  };

  const finish = (how: "success" | "cancel") => {
    closed.current = true;
    cancelDelayed();
    queue.dropWaiting();
    if (!mounted.current) return;
    if (how === "success") propsRef.current.onSuccess();
    else propsRef.current.onCancel();
  };

  const saveTask = async ({ close }: SaveRequest): Promise<boolean> => {
    if (closed.current) return true;
    if (uniquePending.current.size > 0) await Promise.allSettled([...uniquePending.current.values()]);
    cancelDelayed();
    const shown = { ...errorsRef.current.check, ...errorsRef.current.unique };
    if (Object.keys(shown).length > 0) {
      toast.error(NEEDS_ATTENTION);
      return false;
    }
    attempted.current = true;
    const values = valuesRef.current;
    const issues = runChecks();
    if (issues.length > 0) return false;

    const { documentConfigs, pageConfig } = propsRef.current;
    const missing = missingRequiredDocuments(documentConfigs ?? [], values.documents, kind.typeField ? values[kind.typeField] : undefined);
    if (missing.length > 0 && !pageConfig?.allowSavingWithoutDocs) {
      toast.error(`Missing required documents: ${missing.map((c) => c.documentType.replace("_", " ")).join(", ")}`);
      return false;
    }
    const opened = record.current;
    if (opened && json(values) === snapshot.current) {
      if (close) finish("success");
      return true;
    }

    if (mounted.current) setSaving(true);
    try {
      const request: Record<string, unknown> = kind.toRequest(values, { year: yearRef.current });
      if (kind.buildNarration) request.narration = narrationForSave(values.narration as string, () => kind.buildNarration!(values));
      const saved = kind.left ? Object.fromEntries(Object.entries(values).map(([k, v]) => [k, kind.left!(k, v)])) : values;
      if (opened) {
        const changes = rowChanges(request, opened, { dateFields: kind.dateFields });
        if (Object.keys(changes).length === 0) {
          dispatchChange({ type: kind.entityName, action: "update", data: { ...opened, documents: values.documents } });
        } else {
          const answer = await kind.update(opened.id, changes);
          toast.success("Saved");
          AppLogger.info(`Updated ${kind.noun}`, changes);
          record.current = { ...opened, ...(answer ?? {}) } as TableRecord;
          dispatchChange({ type: kind.entityName, action: "update", data: answer ?? record.current });
        }
      } else {
        const answer = await kind.create(newId === undefined ? request : { ...request, id: newId });
        toast.success("Created");
        AppLogger.info(`Created ${kind.noun}`);
        dispatchChange({ type: kind.entityName, action: "create", data: answer });
      }
      rememberField(values);
      snapshot.current = json(saved);
      if (valuesRef.current === values && saved !== values) setValues(saved);
      if (!opened || close) finish("success");
      return true;
    } catch (error) {
      AppLogger.error("Failed to save", error);
      const text = readableError(error);
      const rule = text.includes("UNIQUE constraint failed") ? kind.unique.find((u) => text.includes(u.field)) : undefined;
      if (rule) {
        if (mounted.current) setUniqueErrors((prev) => ({ ...prev, [rule.field]: rule.message }));
      } else {
        toast.error(text);
      }
      return false;
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  const rememberField = (values: RowValues) => {
    const memory = kind.fieldMemory;
    if (!memory) return;
    const value = String(values[memory.columnId] ?? "").trim();
    const linked = String(values[memory.linkedColumnId] ?? "").trim();
    if (value === "" || linked === "") return;
    ServerApi.recordFieldMemory({ tableId: kind.tableId, columnId: memory.columnId, value, linkedColumnId: memory.linkedColumnId, linkedValue: linked }).catch(
      () => {},
    );
  };

  const taskRef = useRef(saveTask);
  taskRef.current = saveTask;
  const queue = useMemo(() => createSaveQueue((request) => taskRef.current(request)), []);

  const save = useCallback((close: boolean) => queue.trigger({ close }), [queue]);

  const scheduleDelayed = (close: boolean) => {
    cancelDelayed();
    delayed.current = setTimeout(() => {
      delayed.current = null;
      void save(close);
    }, DELAYED_SAVE_MS);
  };

  // The row leaves the table (another row opened, the page changed): a waiting delayed save, or
  // an edit whose leave has not been heard yet, is saved now rather than lost. Cancel and
  // Discard closed the row first, so they save nothing.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (closed.current) return;
      const unsaved = record.current !== undefined && json(valuesRef.current) !== snapshot.current;
      if (delayed.current !== null || unsaved) {
        cancelDelayed();
        void queue.trigger({ close: false });
      }
    };
  }, [queue]);

  const checkUnique = (field: string, value: unknown) => {
    const text = value === null || value === undefined ? "" : String(value);
    if (text.trim() === "") return Promise.resolve(true);
    const excludeId = record.current ? record.current.id : null;
    const asked = kind.checkUnique(field, text, yearRef.current, excludeId).then(
      (free) => {
        // An answer about a value the box no longer holds is dropped.
        if (String(valuesRef.current[field] ?? "") !== text) return true;
        const rule = kind.unique.find((u) => u.field === field);
        setUniqueErrors((prev) => {
          if (free) {
            if (!(field in prev)) return prev;
            const { [field]: _gone, ...rest } = prev;
            return rest;
          }
          return { ...prev, [field]: rule?.message ?? "Already exists" };
        });
        const unique = { ...errorsRef.current.unique };
        if (free) delete unique[field];
        else unique[field] = rule?.message ?? "Already exists";
        errorsRef.current = { ...errorsRef.current, unique };
        return free;
      },
      () => true,
    );
    uniquePending.current.set(field, asked);
    void asked.finally(() => {
      if (uniquePending.current.get(field) === asked) uniquePending.current.delete(field);
    });
    return asked;
  };

  const leave = (field: string, next: EventTarget | null) => {
    const current = valuesRef.current[field];
    const cleaned = kind.left ? kind.left(field, current) : current;
    if (cleaned !== current) setField(field, cleaned);
    runChecks(field);
    const inactive = isWindowInactive();
    const opened = record.current !== undefined;
    const isUnique = kind.unique.some((u) => u.field === field);
    // A new row is not created from a field that saves late.
    const createsNew = !opened && kind.createOnLeave === true && !kind.delayedFields.includes(field);
    if (!isUnique && ((!opened && !createsNew) || inactive)) return;
    // Pickers do not say where focus went: it is read once it has landed.
    whereFocusWent(next, rowRef.current, (leavesRow) => {
      if (isUnique) {
        void checkUnique(field, cleaned).then((free) => {
          if (free && (opened || createsNew) && !inactive) void save(leavesRow);
        });
      } else if (kind.delayedFields.includes(field)) scheduleDelayed(leavesRow);
      else void save(leavesRow);
    });
  };

  const chosen = () => {
    if (record.current !== undefined) void save(false);
  };

  const discard = () => {
    setUnsavedOpen(false);
    finish("cancel");
  };

  const requestCancel = () => {
    if (json(valuesRef.current) === snapshot.current) finish("cancel");
    else setUnsavedOpen(true);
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

  const errorOf = (field: string) => uniqueErrors[field] ?? errors[field];

  return {
    values,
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
    chosen,
    save,
    requestCancel,
    discard,
    unsavedOpen,
    setUnsavedOpen,
  };
}
