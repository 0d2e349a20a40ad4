// A save decides much before anything goes out (checks, documents, a create still unsettled, the
// connection) and much from its answer; kept apart so the row's hook is left with when to save.
import type { InlineRowProps, TableRecord } from "@/components/record-table";
import { answerReplaces, typedElsewhere, type RowState, type SaveRequest } from "@/lib/records/row";
import { isWriteBusy, isWriteRefused, isWriteUnknown, offline } from "@/lib/server-api";
import { logWriteError } from "@/lib/writes/write-toast";
import { toast } from "sonner";

import { recordLabel } from "./create-texts";
import { missingDocumentsText, savedBase, savedValuesOf, sendAndEnd, sendRow } from "./row-save";
import { namedText, NEEDS_ATTENTION, tellNotSaved, unseenText } from "./row-notes";
import type { RecordRowKind, RowValues } from "./types";
import type { useCreateOutcome } from "./use-create-outcome";
import type { useHeldSaves } from "./use-held-saves";
import type { useMatchChoice } from "./use-match-choice";
import { labelOf } from "./use-stored-refresh";
import type { useRowChecks } from "./use-row-checks";
import type { useUniqueCheck } from "./use-unique-check";

const json = (v: unknown) => JSON.stringify(v);

type Ref<T> = { current: T };

export interface SaveTaskRow {
  kind: RecordRowKind;
  closed: Ref<boolean>;
  mounted: Ref<boolean>;
  record: Ref<TableRecord | undefined>;
  answered: Ref<TableRecord | undefined>;
  snapshot: Ref<string>;
  valuesRef: Ref<RowValues>;
  machine: Ref<RowState>;
  attempted: Ref<boolean>;
  keys: Ref<number>;
  lastSent: Ref<string | null>;
  sentFields: Ref<string[]>;
  propsRef: Ref<InlineRowProps<TableRecord>>;
  yearRef: Ref<number>;
  errorsRef: ReturnType<typeof useRowChecks>["errorsRef"];
  token: object;
  newId: string | undefined;
  createOutcome: ReturnType<typeof useCreateOutcome>;
  match: ReturnType<typeof useMatchChoice>;
  unique: ReturnType<typeof useUniqueCheck>;
  held: ReturnType<typeof useHeldSaves>;
}

// What a save does to the row, besides its state.
export interface SaveTaskActs {
  cancelDelayed: () => void;
  runChecks: ReturnType<typeof useRowChecks>["runChecks"];
  unsent: () => boolean;
  finish: (how: "success" | "cancel") => void;
  setSaving: (saving: boolean) => void;
  baseValues: () => RowValues;
  recordKey: (r: TableRecord) => string;
  tell: (text: string | null) => void;
  setValues: (next: RowValues) => void;
  showRefusal: (error: unknown) => void;
  /** A new record's serial number read again, when the one the row holds may be taken. */
  serialRead: () => Promise<void> | null;
}

// A save of a row no longer on the page that its checks stop: no box shows why, so the note
// names the record and each field.
const blockedGone = (row: SaveTaskRow, messages: Readonly<Record<string, string>>) => {
  const { mounted, propsRef, valuesRef, kind } = row;
  if (mounted.current) return false;
  const columns = propsRef.current.columns;
  tellNotSaved(recordLabel(valuesRef.current) || `A ${kind.noun}`, ` ${namedText(messages, columns, (f) => labelOf(columns, f))}.`);
  return true;
};

export async function saveRow(row: SaveTaskRow, acts: SaveTaskActs, { close }: SaveRequest): Promise<boolean> {
  const { kind, closed, record, answered, snapshot, valuesRef, mounted, machine, attempted, keys, lastSent, sentFields, propsRef, yearRef, errorsRef, token, newId } = row;
  const { createOutcome, match, unique, held } = row;
  const { cancelDelayed, runChecks, unsent, finish, setSaving, baseValues, recordKey, tell, setValues, showRefusal, serialRead } = acts;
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
  // A serial number read before the connection went down may be another record's by now.
  const serial = record.current || offline() ? null : serialRead();
  if (serial) await serial;
  cancelDelayed();
  const shownErrors = { ...errorsRef.current, ...unique.errorsRef.current };
  if (Object.keys(shownErrors).length > 0) {
    if (blockedGone(row, shownErrors)) return false;
    // Each box left while a message shows tries a save: the one summary is shown again, not
    // stacked once per try.
    toast.error(NEEDS_ATTENTION, { id: NEEDS_ATTENTION, description: unseenText(shownErrors, propsRef.current.columns) });
    return false;
  }
  attempted.current = true;
  const values = valuesRef.current;
  const issues = runChecks();
  if (issues.length > 0) {
    if (blockedGone(row, Object.fromEntries(issues.map((i) => [i.field, i.message])))) return false;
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
      const record = recordLabel(values) || `This ${kind.noun}`;
      held.unknown(error, { named: `${record}${fields ? `: ${fields}` : ""}`, record }, () => {
        snapshot.current = json(savedBase(savedValuesOf(kind, values), base, baseValues()));
        return sent.filter((f) => json(valuesRef.current[f]) === json(values[f]));
      });
    } else if (isWriteBusy(error)) held.busy(error);
    else if (!isWriteRefused(error) && offline()) held.offline(recordLabel(values) || (opened ? `This ${kind.noun}` : `The new ${kind.noun}`));
    else showRefusal(error);
    if (mounted.current) setSaving(false);
    return false;
  }
}
