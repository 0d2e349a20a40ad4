"use client";
// Tally posting for one record page: busy state and errors per record and flag, the voucher
// preview before a post, the revert confirmation, and applying Tally's answers to the rows.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { DONE_AFTER_ALL, DONE_NOTE, toastWriteError, writeToastId } from "@/lib/writes/write-toast";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import {
  formatError,
  getTallyPost,
  getTallySettings,
  tallyPost,
  tallyPreviewPost,
  tallyRevertReconciliation,
  wentUnanswered,
  writeKey,
  writeState,
  type BankRecord,
  type Id,
  type TallyPostRecord,
  type TallyPostRequest,
  type TallyPostResult,
  type TallyVoucherPreview,
  type VoucherOverrides,
} from "@/lib/server-api";
import { useWriteSettled } from "@/lib/use-write-settled";
import { TALLY_FLAGS, flagAfterResult, postOutcome, recordChangeOf, tallyFlagKey, type RecordChange } from "@/lib/tally";

import { TallyRevertDialog } from "./tally-revert-dialog";
import { TallyVoucherPreviewDialog } from "./tally-voucher-preview-dialog";

export type FlagMode = "toggle" | "retry";

export interface TallyPostContextValue {
  enabled: boolean;
  isBusy: (recordId: Id, flagKind: string) => boolean;
  errorFor: (recordId: Id, flagKind: string) => string | null;
  requestFlag: (request: TallyPostRequest, set: boolean, mode: FlagMode) => void;
}

const TallyPostContext = createContext<TallyPostContextValue | null>(null);

export function useTallyPost(): TallyPostContextValue | null {
  return useContext(TallyPostContext);
}

interface Target {
  request: TallyPostRequest;
}

export interface TallyPostProviderProps {
  /** Puts an updated record, as the server answered it, into the page's list. */
  onRowUpdate: (row: BankRecord) => void;
  /** Changes some fields of the listed record as it is now, leaving its other fields alone. */
  onRowPatch: (id: Id, changes: Record<string, unknown>) => void;
  children: ReactNode;
}

export const PREVIEW_CHANGED = "This record was changed while the preview was open. The voucher now shows it as stored: review it before posting.";
export const PREVIEW_DELETED = "The record was deleted while its Tally preview was open. Nothing was posted.";
export const OWN_POST_STORED = "Your earlier post of this entry reached the server";
export const previewBlocked = (reasons: string) => `The record was changed while its Tally preview was open and cannot be posted now: ${reasons}`;
export const previewLost = (error: string) => `The record was changed while its Tally preview was open, and the preview could not be read again (${error}). Nothing was posted.`;

// Why a voucher cannot be posted, as its guards say.
function blockedText(answer: TallyVoucherPreview): string {
  const reasons = (answer.guardErrors ?? []).filter(Boolean);
  return reasons.length > 0 ? reasons.join(" · ") : "This entry cannot be posted yet";
}

const isTallyChange = (detail: unknown) => !!detail && typeof detail === "object" && (detail as { key?: unknown }).key === "tally";

export function TallyPostProvider({ onRowUpdate, onRowPatch, children }: TallyPostProviderProps) {
  const [enabled, setEnabled] = useState(false);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [errors, setErrors] = useState<Readonly<Record<string, string>>>({});
  const [preview, setPreview] = useState<(Target & { preview: TallyVoucherPreview }) | null>(null);
  const [previewBusy, setPreviewBusy] = useState(false);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const [history, setHistory] = useState<TallyPostRecord[]>([]);
  // The open preview follows its record: while it is read again Confirm waits; a changed voucher
  // is shown with a notice.
  const [previewStale, setPreviewStale] = useState(false);
  const [previewNotice, setPreviewNotice] = useState<string | null>(null);
  const shownPreview = useRef(preview);
  shownPreview.current = preview;
  const refreshTag = useRef(0);
  const [revert, setRevert] = useState<(Target & { lastPost: TallyPostRecord | null }) | null>(null);
  const [revertBusy, setRevertBusy] = useState(false);
  const [revertError, setRevertError] = useState<string | null>(null);
  const shownRevert = useRef(revert);
  shownRevert.current = revert;
  // Tags of the open dialogs: an answer for a dialog that has since changed or closed is dropped.
  const previewTag = useRef<object | null>(null);
  const revertTag = useRef<object | null>(null);
  const rowUpdate = useRef(onRowUpdate);
  rowUpdate.current = onRowUpdate;
  const rowPatch = useRef(onRowPatch);
  rowPatch.current = onRowPatch;

  const loadEnabled = useRef<(() => unknown) | null>(null);
  useEffect(() => {
    let live = true;
    const load = () =>
      getTallySettings().then(
        (s) => live && setEnabled(!!s?.enabled),
        (e) => AppLogger.error("Failed to load Tally settings:", e),
      );
    load();
    loadEnabled.current = load;
    const onChange = (e: Event) => isTallyChange((e as CustomEvent).detail) && load();
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => {
      live = false;
      loadEnabled.current = null;
      window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
    };
  }, []);
  useReadAgain("tally-enabled", () => loadEnabled.current?.());

  const markBusy = (key: string, on: boolean) =>
    setBusy((prev) => {
      const next = new Set(prev);
      if (on) next.add(key);
      else next.delete(key);
      return next;
    });
  const setError = (key: string, text: string | null) =>
    setErrors((prev) => {
      if (text === null) {
        if (!(key in prev)) return prev;
        const { [key]: _gone, ...rest } = prev;
        return rest;
      }
      return { ...prev, [key]: text };
    });

  const loadHistory = (target: Target, tag: object) =>
    getTallyPost(String(target.request.entityType), target.request.entityId).then(
      (records) => previewTag.current === tag && setHistory(Array.isArray(records) ? records : []),
      () => {},
    );

  // Applies an answer: the flag's error, the toast and the row. True on success.
  // `toastId`: the toast of the unanswered write it settles, which it replaces (one toast per write).
  const apply = (target: Target, result: TallyPostResult, toastId?: string): { success: boolean; dialogError: string | null } => {
    const key = tallyFlagKey(target.request.entityId, String(target.request.flagKind));
    const outcome = postOutcome(result);
    setError(key, outcome.flagError);
    if (toastId === undefined) toast[outcome.toast.kind](outcome.toast.text);
    else if (outcome.success) toast.success(DONE_AFTER_ALL, { id: toastId, description: outcome.toast.text });
    else toast[outcome.toast.kind](outcome.toast.text, { id: toastId, description: undefined });
    if (outcome.success) {
      if (result.ledgerRow) rowUpdate.current(result.ledgerRow);
      else {
        const flag = flagAfterResult(result.status);
        const field = TALLY_FLAGS.find((f) => f.kind === target.request.flagKind)?.field;
        // Without the updated record the flag alone follows the status, so a second press
        // reverts rather than posting again; a cleared flag is stored empty. Only the flag: the
        // record may have changed while Tally answered.
        if (flag !== null && field) rowPatch.current(target.request.entityId, { [field]: flag ? "Yes" : "" });
      }
    }
    return { success: outcome.success, dialogError: outcome.dialogError };
  };

  const post = async (target: Target, overrides?: VoucherOverrides) => {
    const key = tallyFlagKey(target.request.entityId, String(target.request.flagKind));
    const tag = previewTag.current;
    // A re-post from the cell runs without the dialog, which may show another flag meanwhile.
    const inDialog = tag !== null;
    markBusy(key, true);
    if (inDialog) setPreviewBusy(true);
    try {
      const { overrides: _none, ...plain } = target.request;
      const result = await tallyPost(overrides ? { ...plain, overrides } : plain);
      const { success, dialogError } = apply(target, result);
      if (inDialog && previewTag.current === tag) {
        if (success) closePreviewNow();
        else setPreviewError(dialogError);
      }
    } catch (e) {
      const text = formatError(e);
      setError(key, text);
      if (inDialog && previewTag.current === tag) setPreviewError(text);
      // Its late answer is told where it is applied, in place of this toast.
      toastWriteError(e, undefined, { ownDone: true });
    } finally {
      markBusy(key, false);
      if (inDialog) setPreviewBusy(false);
      if (inDialog && previewTag.current === tag) loadHistory(target, tag);
    }
  };

  const closePreviewNow = () => {
    previewTag.current = null;
    setPreview(null);
    setPreviewError(null);
    setHistory([]);
    setPreviewStale(false);
    setPreviewNotice(null);
  };

  // A post or revert whose answer did not come, settled later (its late answer, or the record's
  // post read once the server could no longer be at it): the box, the flag and an open dialog
  // for it show how it ended.
  useWriteSettled(["tally_post", "tally_revert_reconciliation"], ({ command, params, key: writeKey, settlement }) => {
    const request = (params as { request: TallyPostRequest }).request;
    const target: Target = { request };
    const key = tallyFlagKey(request.entityId, String(request.flagKind));
    const forThis = (shown: { request: TallyPostRequest } | null) =>
      !!shown && String(shown.request.entityId) === String(request.entityId) && shown.request.flagKind === request.flagKind;
    // A preview kept while this post was unanswered reads again now that it has ended otherwise.
    if (settlement.kind !== "done" && command === "tally_post" && forThis(shownPreview.current)) void follow.current(request, "changed");
    if (settlement.kind === "refused") return setError(key, formatError(settlement.error));
    if (settlement.kind !== "done") return;
    const answer = settlement.result as TallyPostResult | undefined;
    let success = true;
    if (answer && typeof answer === "object" && "status" in answer) success = apply(target, answer, writeToastId(writeKey)).success;
    else {
      toast.success(DONE_AFTER_ALL, { id: writeToastId(writeKey), description: DONE_NOTE });
      // Read from the record's posts: the flag follows what the server now holds.
      setError(key, null);
      const field = TALLY_FLAGS.find((f) => f.kind === request.flagKind)?.field;
      if (field) rowPatch.current(request.entityId, { [field]: command === "tally_post" ? "Yes" : "" });
    }
    if (!success) return;
    if (command === "tally_post" && forThis(shownPreview.current)) closePreviewNow();
    if (command === "tally_revert_reconciliation" && forThis(shownRevert.current)) {
      revertTag.current = null;
      setRevert(null);
      setRevertError(null);
    }
  });

  // The record of the open preview changed: read its voucher again, or close when it is gone or
  // can no longer be posted.
  const follow = useRef<(request: TallyPostRequest, change: Exclude<RecordChange, null>) => void>(() => {});
  follow.current = async (request, change) => {
    const tag = previewTag.current;
    if (tag === null) return;
    if (change === "deleted") {
      closePreviewNow();
      toast.warning(PREVIEW_DELETED);
      return;
    }
    const mine = ++refreshTag.current;
    setPreviewStale(true);
    try {
      const answer = await tallyPreviewPost(request);
      if (previewTag.current !== tag || mine !== refreshTag.current) return;
      if (answer.willBeBlocked) {
        // This user's own post of it is still unanswered: it is likely what the server now holds,
        // never another's change; its settlement closes the preview and says how it ended.
        const post = writeKey("tally_post", { request });
        if (writeState(post) !== "idle") return;
        closePreviewNow();
        // A post of it this page let go of unanswered may have landed since: the user's own.
        if (wentUnanswered(post)) toast.info(OWN_POST_STORED, { description: blockedText(answer) });
        else toast.warning(previewBlocked(blockedText(answer)));
        return;
      }
      // A change that leaves the voucher as it was keeps the user's edits.
      if (JSON.stringify(shownPreview.current?.preview) !== JSON.stringify(answer)) {
        setPreview({ request, preview: answer });
        setPreviewNotice(PREVIEW_CHANGED);
      }
      setPreviewStale(false);
    } catch (e) {
      if (previewTag.current !== tag || mine !== refreshTag.current) return;
      closePreviewNow();
      toast.error(previewLost(formatError(e)));
    }
  };
  const previewRequest = preview?.request ?? null;
  useEffect(() => {
    if (!previewRequest) return;
    const onChange = (e: Event) => {
      const change = recordChangeOf((e as CustomEvent).detail, String(previewRequest.entityType), previewRequest.entityId);
      if (change) void follow.current(previewRequest, change);
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [previewRequest]);
  // A change missed while the connection was down is followed as a pushed one would be.
  useReadAgain("tally-preview", previewRequest && (() => follow.current(previewRequest, "changed")));

  const openPreview = async (target: Target) => {
    const key = tallyFlagKey(target.request.entityId, String(target.request.flagKind));
    markBusy(key, true);
    try {
      const answer = await tallyPreviewPost(target.request);
      if (answer.willBeBlocked) {
        toast.error(blockedText(answer));
        return;
      }
      const tag = {};
      previewTag.current = tag;
      setPreview({ ...target, preview: answer });
      setPreviewError(null);
      setPreviewStale(false);
      setPreviewNotice(null);
      setHistory([]);
      loadHistory(target, tag);
    } catch (e) {
      const text = formatError(e);
      setError(key, text);
      toast.error(text);
    } finally {
      markBusy(key, false);
    }
  };

  const openRevert = (target: Target) => {
    const tag = {};
    revertTag.current = tag;
    setRevert({ ...target, lastPost: null });
    setRevertError(null);
    getTallyPost(String(target.request.entityType), target.request.entityId).then(
      (records) => {
        if (revertTag.current !== tag) return;
        const last = (Array.isArray(records) ? records : []).find((r) => r.flagKind === target.request.flagKind) ?? null;
        setRevert((open) => (open ? { ...open, lastPost: last } : open));
      },
      () => {},
    );
  };

  const requestFlag = useCallback<TallyPostContextValue["requestFlag"]>((request, set, mode) => {
    setError(tallyFlagKey(request.entityId, String(request.flagKind)), null);
    const target: Target = { request };
    if (set && mode === "retry") void post(target);
    else if (set) openRevert(target);
    else void openPreview(target);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const confirmRevert = async () => {
    if (!revert) return;
    const target: Target = { request: revert.request };
    const key = tallyFlagKey(target.request.entityId, String(target.request.flagKind));
    const tag = revertTag.current;
    markBusy(key, true);
    setRevertBusy(true);
    try {
      const { overrides: _none, ...plain } = target.request;
      const { success, dialogError } = apply(target, await tallyRevertReconciliation(plain));
      if (revertTag.current === tag) {
        if (success) {
          revertTag.current = null;
          setRevert(null);
          setRevertError(null);
        } else setRevertError(dialogError);
      }
    } catch (e) {
      const text = formatError(e);
      setError(key, text);
      if (revertTag.current === tag) setRevertError(text);
      // Its late answer is told where it is applied, in place of this toast.
      toastWriteError(e, undefined, { ownDone: true });
    } finally {
      markBusy(key, false);
      setRevertBusy(false);
    }
  };

  const value = useMemo<TallyPostContextValue>(
    () => ({
      enabled,
      isBusy: (id, flag) => busy.has(tallyFlagKey(id, flag)),
      errorFor: (id, flag) => errors[tallyFlagKey(id, flag)] ?? null,
      requestFlag,
    }),
    [enabled, busy, errors, requestFlag],
  );

  const previewFlagError = preview ? (errors[tallyFlagKey(preview.request.entityId, String(preview.request.flagKind))] ?? null) : null;

  return (
    <TallyPostContext.Provider value={value}>
      {children}
      <TallyVoucherPreviewDialog
        open={preview !== null}
        preview={preview?.preview ?? null}
        busy={previewBusy}
        stale={previewStale}
        notice={previewNotice}
        error={previewError ?? previewFlagError}
        history={history}
        onClose={() => !previewBusy && closePreviewNow()}
        onConfirm={(overrides) => preview && void post({ request: preview.request }, overrides)}
      />
      <TallyRevertDialog
        open={revert !== null}
        flagKind={revert ? String(revert.request.flagKind) : null}
        busy={revertBusy}
        error={revertError}
        lastPost={revert?.lastPost ?? null}
        onClose={() => {
          if (revertBusy) return;
          revertTag.current = null;
          setRevert(null);
          setRevertError(null);
        }}
        onConfirm={() => void confirmRevert()}
      />
    </TallyPostContext.Provider>
  );
}
