"use client";
// A record page's list and everything that changes it: the year's loads (records, required
// fields, page and document configurations, table preferences; an answer for a year or load the
// user has left is dropped; a refused first list is offered again), DATA_CHANGED events,
// optimistic cell updates and deletes put back with the server's message when refused, and the
// Tally provider's row updates.
import { startTransition, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { toast } from "sonner";

import { useReadAgain, type ViewShowingServerState } from "@/lib/writes/read-again";
import { readTablePreferences, type TablePreferencesInput } from "@/components/record-table";
import { logWriteError, toastWriteError, writeToastId } from "@/lib/writes/write-toast";
import { isWriteBusy, isWriteUnknown } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import { holdAnswer, takeSettled, type HeldAnswer } from "@/lib/held-answer";
import { applyDataChanged, isChangeOfKind } from "@/lib/records/data-changed";
import { useUnknownDeletes } from "@/lib/records/unknown-delete";
import { answerReplaces } from "@/lib/records/row";
import * as ServerApi from "@/lib/server-api";
import type { DocumentConfig, PageConfig, RecordKind, RequiredFields, User } from "@/lib/server-api";

import { readableError } from "./errors";
import { holdEcho, isSaveEnding } from "./save-echoes";
import { useListState } from "./use-list-state";

type Rec = { id: string | number } & Record<string, unknown>;

export interface RecordPageKind<T extends Rec> {
  kind: RecordKind;
  /** The page's name among the views that read again after a reconnection. */
  view: ViewShowingServerState;
  tableId: string;
  /** The log tag, e.g. "[BankPayments]". */
  tag: string;
  /** The column ids table preferences are read against. */
  columnIds: readonly string[];
  load(year: number): Promise<unknown[]>;
  /** The record as the list keeps it; `fresh`: read from an answer nothing else holds, changed in place. */
  normalise(record: Record<string, unknown>, fresh?: boolean): T;
  update(id: string | number, changes: Record<string, unknown>): Promise<unknown>;
  remove(id: string | number): Promise<unknown>;
  removeBatch(ids: (string | number)[]): Promise<unknown>;
  /** "Bank payment deleted successfully" */
  deletedText: string;
  /** "<n> bank payments deleted successfully" */
  batchDeletedText(count: number): string;
  /** Named in log lines, e.g. "bank payment". */
  noun: string;
  /** The Tally provider's row replaces the listed record rather than merging into it. */
  tallyReplaces?: boolean;
  /** False: a failed single delete is the page's to show, and its menu item is not told. */
  menuKeepsDeleteFailure?: boolean;
  /** A single delete leaves the list only once the server has deleted it. */
  deleteWaits?: boolean;
  /** The log line of a refused load; "<tag> Failed to load:" unless given. */
  loadFailedText?: string;
  /** The log line of a refused cell update; "Failed to update:" unless given. */
  updateFailedText?: string;
}

export interface RecordPageState<T extends Rec> {
  loading: boolean;
  /** The year the shown list belongs to. */
  loadedYear: number | null;
  /** Why the last load brought no list; null once one came. */
  loadError: string | null;
  /** Asks for the year's list (and settings) again. */
  retry(): void;
  records: readonly T[];
  user: User | null;
  requiredFields: RequiredFields;
  pageConfig?: PageConfig;
  documentConfigs: DocumentConfig[];
  preferences?: TablePreferencesInput;
  preferencesUnavailable: boolean;
  onUpdate(id: string, changes: Record<string, unknown>): Promise<unknown>;
  deleteRecord(record: T): Promise<unknown>;
  onBatchDelete(ids: string[]): Promise<unknown>;
  onTallyRowUpdate(row: Record<string, unknown>): void;
  /** Changes some fields of the listed record as it is now (a Tally flag set from the answer's status). */
  onTallyRowPatch(id: string | number, changes: Record<string, unknown>): void;
  /** Stored records replace the listed ones with their ids; records not listed are not added. */
  replaceListed(rows: readonly Record<string, unknown>[]): void;
  /** Reads a year's list (the shown year's by default) again, in place of the shown one when it is
   *  that year's (the table stays); answers it as sent. */
  reloadList(year?: number): Promise<readonly unknown[]>;
  /** The ids listed now. */
  listedIds(): ReadonlySet<string>;
}

const sameId = (a: unknown, b: unknown) => String(a) === String(b);

// The list after one DATA_CHANGED push. `late`: the echo of a row's own update, held while its
// save was out; a push of another user taken meanwhile is newer than it.
function layPush<T extends Rec>(k: RecordPageKind<T>, list: readonly T[], detail: unknown, late: boolean): readonly T[] {
  if (!isChangeOfKind(k.kind, detail)) return list;
  const data = detail.data && typeof detail.data === "object" ? k.normalise(detail.data) : undefined;
  return applyDataChanged(list, k.kind, { ...detail, data }, {
    // Every push is taken as it comes; only this page's own answer, or its own echo held until
    // that answer, coming after a later push of the record, leaves the list as it is.
    merge: (listed, next) =>
      (detail.answerOver || late) && !answerReplaces(next, listed, detail.answerOver)
        ? listed
        : { ...(next as T), documents: "documents" in (detail.data ?? {}) ? next.documents : (listed.documents ?? null) },
  });
}

const askSettings = (k: { kind: RecordKind; tableId: string }) =>
  Promise.allSettled([ServerApi.getRequiredFields(k.kind), ServerApi.getPageConfig(k.tableId), ServerApi.getDocumentConfigs(k.kind), ServerApi.getTablePreferences(k.tableId)] as const);

export function useRecordPage<T extends Rec>(kind: RecordPageKind<T>, year: number): RecordPageState<T> {
  const [records, setRecords, currentRecords] = useListState<T>();
  const [loading, setLoading] = useState(true);
  const [loadedYear, setLoadedYear] = useState<number | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [user, setUser] = useState<User | null>(null);
  const [requiredFields, setRequiredFields] = useState<RequiredFields>({});
  const [pageConfig, setPageConfig] = useState<PageConfig | undefined>();
  const [documentConfigs, setDocumentConfigs] = useState<DocumentConfig[]>([]);
  const [preferences, setPreferences] = useState<TablePreferencesInput | undefined>();
  const [preferencesUnavailable, setPreferencesUnavailable] = useState(false);
  const kindRef = useRef(kind);
  kindRef.current = kind;
  const yearRef = useRef(year);
  yearRef.current = year;
  // Records whose delete went unanswered: kept out of every list read until it is settled.
  const { shown, hold: holdUnknownDelete, putBack } = useUnknownDeletes(setRecords);

  // The year's list is asked for first, as the page commits (ahead of the parts inside it, whose
  // effects run before the page's), with the page's settings and the user right behind: the list
  // is the long answer, the table waits for all of them, and the short ones are answered while
  // the list is on its way. The table is drawn once, with the page's settings, when all are in.
  const loads = useRef<{ list: Promise<[PromiseSettledResult<HeldAnswer<readonly T[] | null>>]>; settings: ReturnType<typeof askSettings> } | null>(null);
  // The user once per page: the table waits for it too, as its columns are the ones the user may see.
  const userLoad = useRef<Promise<User | null> | null>(null);
  useLayoutEffect(() => {
    const k = kindRef.current;
    // The list waits for the settings and the user before it is drawn: a change pushed after it
    // came is laid over it meanwhile.
    const list = k.load(year).then((rows): readonly T[] | null => (Array.isArray(rows) ? rows.map((r) => k.normalise(r as Record<string, unknown>, true)) : null));
    loads.current = { list: Promise.allSettled([holdAnswer(list, (held, detail) => held && layPush(k, held, detail, false))]), settings: askSettings(k) };
  }, [year, attempt]);
  // Asked again on a retry only when it could not be read before.
  const userKnown = useRef(false);
  useLayoutEffect(() => {
    if (userKnown.current) return;
    userLoad.current = ServerApi.getCurrentUser().then(
      (u) => {
        userKnown.current = true;
        return u ?? null;
      },
      (error) => {
        AppLogger.error("Failed to load user:", error);
        return null;
      },
    );
  }, [attempt]);

  useEffect(() => {
    let current = true;
    const k = kindRef.current;
    setLoading(true);
    const answers = Promise.all([loads.current!.list, loads.current!.settings, userLoad.current!]);
    const take = ([[heldList], [required, config, docs, prefs], signedIn]: Awaited<typeof answers>) => {
      const list = takeSettled(heldList);
      setUser(signedIn);
      if (list.status === "fulfilled" && list.value) {
        const loaded = shown(list.value);
        setRecords(() => loaded);
        setLoadedYear(year);
        setLoadError(null);
      } else {
        setLoadError(list.status === "rejected" ? readableError(list.reason) : "The server sent no list");
      }
      if (required.status === "fulfilled" && required.value && Object.keys(required.value).length > 0) setRequiredFields(required.value);
      if (config.status === "fulfilled" && config.value) setPageConfig(config.value);
      if (docs.status === "fulfilled" && Array.isArray(docs.value) && docs.value.length > 0) setDocumentConfigs(docs.value);
      if (prefs.status === "fulfilled") {
        setPreferences(readTablePreferences(prefs.value, k.columnIds));
        setPreferencesUnavailable(false);
      } else {
        AppLogger.warn(`${k.tag} Could not read table preferences:`, prefs.reason);
        setPreferences({});
        setPreferencesUnavailable(true);
      }
      const failed = [list, required, config, docs].find((r) => r.status === "rejected") as PromiseRejectedResult | undefined;
      if (failed) {
        AppLogger.error(k.loadFailedText ?? `${k.tag} Failed to load:`, failed.reason);
        toast.error(readableError(failed.reason));
      }
      setLoading(false);
    };
    answers.then((got) => {
      // An answer for a year the user has left is dropped.
      if (!current) return void takeSettled(got[0][0]);
      // Drawn as the answer is taken, not in a task of its own: after a year's list has been
      // read, such a task was seen to start only some 20 to 45 ms later, the page idle meanwhile.
      flushSync(() => take(got));
    });
    return () => {
      current = false;
    };
  }, [year, attempt]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  useEffect(() => {
    // `late`: the echo of a row's own update, held while its save was out; a push of another
    // user taken meanwhile is newer than it.
    const onChange = (e: Event, late = false) => {
      const k = kindRef.current;
      const detail = (e as CustomEvent).detail;
      AppLogger.debug(`${k.tag} DATA_CHANGED event received:`, JSON.stringify(detail, null, 2));
      if (!isChangeOfKind(k.kind, detail)) {
        AppLogger.debug(`${k.tag} Ignoring event - type mismatch:`, detail?.type);
        return;
      }
      // The echo of a row's own update waits for the row's answer, to be drawn with the row closing.
      if (holdEcho(k.kind, detail, () => onChange(e, true))) return;
      AppLogger.debug(`${k.tag} Processing event:`, detail.action, detail.id ?? detail.data?.id);
      const apply = () => setRecords((list) => layPush(k, list, detail, late));
      // Others' changes draw at low priority; a row's save ending draws with the row closing.
      if (isSaveEnding()) apply();
      else startTransition(apply);
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, []);

  const onUpdate = useCallback(async (id: string, changes: Record<string, unknown>) => {
    const k = kindRef.current;
    const before = currentRecords().find((r) => sameId(r.id, id));
    if (!before) return;
    setRecords((list) => list.map((r) => (sameId(r.id, id) ? ({ ...r, ...changes } as T) : r)));
    try {
      await k.update(before.id, changes);
    } catch (error) {
      // Unanswered, the change stays shown until the write is settled and the list read again;
      // not sent, or refused, it is put back.
      if (!isWriteUnknown(error)) setRecords((list) => list.map((r) => (sameId(r.id, id) ? before : r)));
      logWriteError(k.updateFailedText ?? "Failed to update:", error);
      if (isWriteUnknown(error) || isWriteBusy(error)) toastWriteError(error);
      else toast.error(readableError(error));
      throw error;
    }
  }, []);

  // A delete that failed with its outcome open: true when it is the write path's to tell (the same
  // delete still out, or this one unanswered). A delete without an answer keeps its records out
  // until it is settled; put back only when the server refused it or still has them.
  const deleteLeftOpen = (error: unknown, removed: T[], done: string): boolean => {
    if (isWriteBusy(error)) return (toastWriteError(error), true);
    if (!isWriteUnknown(error)) return false;
    const k = kindRef.current;
    toastWriteError(error, undefined, { absent: "delete", ownDone: true });
    holdUnknownDelete(error, k.kind, removed, () => k.load(yearRef.current), () => toast.success(done, { id: writeToastId(error.key) }));
    return true;
  };

  const deleteRecord = useCallback(async (record: T) => {
    const k = kindRef.current;
    if (k.deleteWaits) {
      try {
        await k.remove(record.id);
      } catch (error) {
        if (deleteLeftOpen(error, [record], k.deletedText)) return;
        AppLogger.error(`Error deleting ${k.noun}:`, error);
        toast.error(readableError(error));
        throw error;
      }
      setRecords((list) => list.filter((r) => !sameId(r.id, record.id)));
      toast.success(k.deletedText);
      return;
    }
    setRecords((list) => list.filter((r) => !sameId(r.id, record.id)));
    try {
      await k.remove(record.id);
      toast.success(k.deletedText);
    } catch (error) {
      if (deleteLeftOpen(error, [record], k.deletedText)) return;
      setRecords((list) => (list.some((r) => sameId(r.id, record.id)) ? list : [...list, record]));
      AppLogger.error(`Error deleting ${k.noun}:`, error);
      toast.error(readableError(error));
      throw error;
    }
  }, []);

  const onBatchDelete = useCallback(async (ids: string[]) => {
    const k = kindRef.current;
    const keys = new Set(ids.map(String));
    const removed = currentRecords().filter((r) => keys.has(String(r.id)));
    AppLogger.info(`${k.tag} Batch delete of ${ids.length} records`);
    setRecords((list) => list.filter((r) => !keys.has(String(r.id))));
    try {
      await k.removeBatch(removed.map((r) => r.id));
      AppLogger.info(`${k.tag} Batch delete done`);
      toast.success(k.batchDeletedText(ids.length));
    } catch (error) {
      if (deleteLeftOpen(error, removed, k.batchDeletedText(ids.length))) return;
      AppLogger.error(`${k.tag} Batch delete failed:`, error);
      putBack(removed);
      toast.error(readableError(error));
      throw error;
    }
  }, []);

  const onTallyRowUpdate = useCallback((row: Record<string, unknown>) => {
    const k = kindRef.current;
    const next = (r: T) => (k.tallyReplaces ? k.normalise(row) : ({ ...r, ...k.normalise({ ...r, ...row }) } as T));
    setRecords((list) => list.map((r) => (sameId(r.id, row.id) ? next(r) : r)));
  }, []);

  const onTallyRowPatch = useCallback((id: string | number, changes: Record<string, unknown>) => {
    setRecords((list) => list.map((r) => (sameId(r.id, id) ? ({ ...r, ...changes } as T) : r)));
  }, []);

  const replaceListed = useCallback((rows: readonly Record<string, unknown>[]) => {
    const byId = new Map(rows.filter((r) => r && r.id !== undefined).map((r) => [String(r.id), r]));
    if (byId.size === 0) return;
    setRecords((list) => list.map((r) => (byId.has(String(r.id)) ? kindRef.current.normalise(byId.get(String(r.id))!) : r)));
  }, []);

  const reloadList = useCallback(async (year?: number) => {
    const k = kindRef.current;
    const asked = year ?? yearRef.current;
    const list = await k.load(asked);
    if (!Array.isArray(list)) return [];
    // An answer for a year the user has left is not shown; the shown list is taken whole, and
    // each record copied, as the list keeps its own form of them.
    if (asked === yearRef.current) setRecords(() => shown(list.map((r) => k.normalise({ ...(r as Record<string, unknown>) }, true))));
    return list;
  }, []);

  const listedIds = useCallback(() => new Set(currentRecords().map((r) => String(r.id))), []);

  // Changes pushed while the connection was down, and writes whose answer did not come once they
  // are settled (the server tells only the other windows): the shown list is read again in place,
  // as a push would change it; a list that could not be read is asked for again.
  const listRead = useRef(false);
  listRead.current = loadError === null && loadedYear === year;
  useReadAgain(kind.view, () => (listRead.current ? reloadList() : retry()));

  return {
    loading,
    loadedYear,
    loadError,
    retry,
    records,
    user,
    requiredFields,
    pageConfig,
    documentConfigs,
    preferences,
    preferencesUnavailable,
    onUpdate,
    deleteRecord,
    onBatchDelete,
    onTallyRowUpdate,
    onTallyRowPatch,
    replaceListed,
    reloadList,
    listedIds,
  };
}
