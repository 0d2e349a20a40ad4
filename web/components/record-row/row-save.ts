// The server side of a row's save: the required documents, the request with its narration, the
// create or the changed fields of an update, the change announced to the page, and the field
// memory learned. The row's state (checks, one save in flight, closing) stays with the hook.
import type { TableRecord } from "@/components/record-table";
import { missingRequiredDocuments } from "@/lib/documents";
import { AppLogger } from "@/lib/logger";
import { narrationForSave } from "@/lib/narrations";
import { changesSince } from "@/lib/records/row";
import { isWriteUnknown, sendsOver, settleWrite, writeState } from "@/lib/server-api";
import * as ServerApi from "@/lib/server-api";
import { recordWriteKey } from "@/lib/writes/own-writes";
import type { DocumentConfig, PageConfig } from "@/lib/server-api";

import { dispatchChange } from "./row-focus";
import { asSaveEnd, holdEchoes } from "./save-echoes";
import type { RecordRowKind, RowValues, UniqueRule } from "./types";

/** "Missing required documents: …" when the row lacks documents the page requires, else null. */
export function missingDocumentsText(kind: RecordRowKind, values: RowValues, configs?: DocumentConfig[], pageConfig?: PageConfig): string | null {
  const missing = missingRequiredDocuments(configs ?? [], values.documents, kind.typeField ? values[kind.typeField] : undefined);
  if (missing.length === 0 || pageConfig?.allowSavingWithoutDocs) return null;
  return `Missing required documents: ${missing.map((c) => c.documentType.replace("_", " ")).join(", ")}`;
}

/** The unique rule a server's "UNIQUE constraint failed" text names, if any. */
export function uniqueRuleOf(kind: RecordRowKind, text: string): UniqueRule | undefined {
  return text.includes("UNIQUE constraint failed") ? kind.unique.find((u) => text.includes(u.field)) : undefined;
}

/** The values as a save stores them (padded numbers): the row's snapshot after it. */
export const savedValuesOf = (kind: RecordRowKind, values: RowValues): RowValues =>
  kind.left ? Object.fromEntries(Object.entries(values).map(([k, v]) => [k, kind.left!(k, v)])) : values;

function rememberField(kind: RecordRowKind, values: RowValues) {
  const memory = kind.fieldMemory;
  if (!memory) return;
  const value = String(values[memory.columnId] ?? "").trim();
  const linked = String(values[memory.linkedColumnId] ?? "").trim();
  if (value === "" || linked === "") return;
  ServerApi.recordFieldMemory({ tableId: kind.tableId, columnId: memory.columnId, value, linkedColumnId: memory.linkedColumnId, linkedValue: linked }).catch(
    () => {},
  );
}

export interface SentRow {
  /** The values as saved (padded numbers): the row's new snapshot. */
  saved: RowValues;
  /** The opened record as the server now holds it. */
  record?: TableRecord;
  /** What the user is told of a stored change ("Saved", "Created"); null when nothing was sent. */
  told: string | null;
  /** The change to announce to the page (DATA_CHANGED), in the drawing that ends the save. */
  change: Record<string, unknown>;
  /** Lets the server's echoes of the update through to the page, held until the save ends. */
  release?: () => void;
  /** Sends what the field memory learns of the save: after the save has ended, not awaited. */
  learn?: () => void;
}

// The whole request the values make, with the narration the row sends.
function requestOf(kind: RecordRowKind, values: RowValues, year: number): Record<string, unknown> {
  const request: Record<string, unknown> = kind.toRequest(values, { year });
  if (kind.buildNarration) request.narration = narrationForSave(values.narration as string, () => kind.buildNarration!(values));
  return request;
}

/**
 * Creates the record, or sends the fields of an opened record that the user changed since `base`
 * (the values the row opened or last saved with); throws what the server refused. The change is
 * answered, not announced: the caller announces it as it ends the save.
 */
export async function sendRow(
  kind: RecordRowKind,
  values: RowValues,
  opened: TableRecord | undefined,
  {
    year,
    newId,
    creating,
    base,
    createKey,
    typed,
    shown,
  }: {
    year: number;
    newId?: string;
    creating?: (request: Record<string, unknown>) => void;
    base?: RowValues;
    createKey?: string;
    typed?: readonly string[];
    /** A create's record, once a push shows it stored while its answer is still missing. */
    shown?: Promise<Record<string, unknown>>;
  },
): Promise<SentRow> {
  const request = requestOf(kind, values, year);
  const saved = savedValuesOf(kind, values);
  let record = opened;
  let told: string | null = null;
  let change: Record<string, unknown>;
  let release: (() => void) | undefined;
  if (opened) {
    // While a write of the record is out, what was typed goes even where the list already agrees.
    const writeOut = writeState(recordWriteKey(kind.kind, opened.id)) !== "idle";
    const showing = requestOf(kind, base ?? kind.valuesOf(opened), year);
    const changes = changesSince(request, showing, opened, { dateFields: kind.dateFields }, typed, writeOut);
    if (Object.keys(changes).length === 0) {
      change = { type: kind.entityName, action: "update", data: { ...opened, documents: values.documents } };
    } else {
      release = holdEchoes(kind.kind, opened.id);
      // Found stored after its answer was lost, the save is told apart from another user's change it landed on.
      sendsOver(recordWriteKey(kind.kind, opened.id), Object.fromEntries(Object.keys(changes).map((f) => [f, showing[f]])));
      let answer: unknown;
      try {
        answer = await kind.update(opened.id, changes);
      } catch (error) {
        release();
        throw error;
      }
      told = "Saved";
      AppLogger.info(`Updated ${kind.noun}`, changes);
      record = { ...opened, ...(answer ?? {}) } as TableRecord;
      change = { type: kind.entityName, action: "update", data: answer ?? record, answerOver: opened };
    }
  } else {
    const create = newId === undefined ? request : { ...request, id: newId };
    creating?.(create);
    // The row's own write key: a second Save with other values is still the same create.
    const sending = kind.create(create, createKey === undefined ? undefined : { key: createKey });
    // Shown stored by its push with no answer on a live connection: that is its answer. The write
    // it leaves out is settled by it once it is told unanswered.
    const byPush = shown?.then((record) => {
      sending.catch((error: unknown) => void (isWriteUnknown(error) && settleWrite(error.key, { kind: "done", result: record })));
      return record;
    });
    const answer = byPush ? await Promise.race([sending, byPush]) : await sending;
    told = "Created";
    AppLogger.info(`Created ${kind.noun}`);
    change = { type: kind.entityName, action: "create", data: answer };
  }
  return { saved, record, told, change, release, learn: () => rememberField(kind, values) };
}

/**
 * Sends a save, then ends it at once: the server's echoes held meanwhile and the change announced
 * first, so that the page's list takes them in the same drawing as the row closing with `after`,
 * not as a closed row on the old record followed by the new one. The send itself draws nothing
 * more: the server's echo of another record, say, is drawn while the answer is awaited. What the
 * field memory learns is sent after that drawing, in a later task.
 */
export async function sendAndEnd<T extends { change: Record<string, unknown>; release?: () => void; learn?: () => void }>(
  send: () => Promise<T>,
  after: (result: T) => void,
): Promise<T> {
  const result = await send();
  try {
    asSaveEnd(() => {
      result.release?.();
      dispatchChange(result.change);
      after(result);
    });
  } finally {
    // In a task of its own, so that the drawing's own task ends without it.
    if (result.learn) setTimeout(result.learn, 0);
  }
  return result;
}

// The row's base after a save: what it sent for the fields the user had changed, and for the
// others the base as it stands now (the stored values taken in while the save was out).
export function savedBase(saved: RowValues, sentOver: RowValues, now: RowValues): RowValues {
  const json = (v: unknown) => JSON.stringify(v);
  const out: RowValues = { ...now };
  for (const [field, value] of Object.entries(saved)) if (json(value) !== json(sentOver[field]) || !(field in now)) out[field] = value;
  return out;
}
