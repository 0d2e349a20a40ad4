"use client";
// Shows the voucher a post would create, takes the user's changes and confirms the post with
// only what was changed; a voucher recorded earlier is only reapplied in VELK.
import { Loader2Icon } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import type { TallyPostRecord, TallyVoucherPreview, VoucherOverrides } from "@/lib/server-api";
import { buildVoucherOverrides, carryVoucherEdits, flagLabel, initialVoucherEdits, type VoucherEdits } from "@/lib/tally";

import { TallyPostHistory } from "./tally-post-history";
import { VoucherPreviewCard } from "./voucher-preview-card";

export interface TallyVoucherPreviewDialogProps {
  open: boolean;
  preview: TallyVoucherPreview | null;
  busy: boolean;
  /** The record changed and its voucher is being read again: nothing may be posted meanwhile. */
  stale?: boolean;
  /** Why the voucher shown is not the one first shown. */
  notice?: string | null;
  error: string | null;
  history: readonly TallyPostRecord[];
  onClose: () => void;
  onConfirm: (overrides?: VoucherOverrides) => void;
}

const REAPPLY = "Reapply Bank entry in VELK";

export const editsKept = (fields: readonly string[]) => `Your changes are kept over the voucher as stored now (${fields.join(", ")}): review them before posting.`;

export function TallyVoucherPreviewDialog({ open, preview, busy, stale = false, notice = null, error, history, onClose, onConfirm }: TallyVoucherPreviewDialogProps) {
  const [edits, setEdits] = useState<VoucherEdits | null>(null);
  const [ownError, setOwnError] = useState<string | null>(null);
  // The fields of the user's edits kept over the voucher read again.
  const [kept, setKept] = useState<string[]>([]);
  const shown = useRef<{ preview: TallyVoucherPreview | null; edits: VoucherEdits | null }>({ preview: null, edits: null });
  shown.current.edits = edits;

  // A new preview starts from its own values; the same dialog's voucher read again (its record
  // changed) keeps what the user edited, and says so.
  useEffect(() => {
    const before = shown.current;
    if (preview && before.preview && before.edits) {
      const carried = carryVoucherEdits(before.preview, before.edits, preview);
      setEdits(carried.edits);
      setKept(carried.kept);
    } else {
      setEdits(preview ? initialVoucherEdits(preview) : null);
      setKept([]);
    }
    shown.current = { preview, edits: null };
    setOwnError(null);
  }, [preview]);

  const localOnly = !!preview?.localOnly;
  const confirm = () => {
    if (!preview) return;
    if (localOnly) {
      setOwnError(null);
      return onConfirm();
    }
    if (!edits) return;
    const outcome = buildVoucherOverrides(preview, edits);
    if (!outcome.ok) return setOwnError(outcome.error);
    setOwnError(null);
    onConfirm(outcome.overrides);
  };

  const shownError = ownError ?? error;
  return (
    <Dialog open={open && preview !== null} onOpenChange={(next) => !next && !busy && onClose()}>
      <DialogContent
        className="sm:max-w-2xl"
        showCloseButton={!busy}
        data-testid="tally-preview-dialog"
        onEscapeKeyDown={(e) => {
          // Escape in a field being edited cancels that edit only.
          if (busy || (e.target instanceof Element && e.target.closest("[data-voucher-edit]"))) e.preventDefault();
        }}
      >
        {preview ? (
          <>
            <DialogHeader>
              <DialogTitle>{localOnly ? REAPPLY : `Post ${flagLabel(String(preview.flagKind))} to Tally`}</DialogTitle>
              <DialogDescription>
                {localOnly
                  ? "Reapply the Bank entry flag in VELK using the recorded Tally voucher. No voucher will be created or changed in Tally."
                  : "Review the voucher as it will appear in Tally before it is posted."}
              </DialogDescription>
            </DialogHeader>
            {notice ? (
              <p role="status" data-slot="preview-notice" className="rounded-md border border-sky-300 bg-sky-50 px-3 py-2 text-sm text-sky-900 dark:border-sky-700 dark:bg-sky-950/40 dark:text-sky-200">
                {notice}
              </p>
            ) : null}
            {kept.length > 0 ? (
              <p role="status" data-slot="preview-kept" className="rounded-md border border-sky-300 bg-sky-50 px-3 py-2 text-sm text-sky-900 dark:border-sky-700 dark:bg-sky-950/40 dark:text-sky-200">
                {editsKept(kept)}
              </p>
            ) : null}
            {localOnly ? (
              <RecordedVoucher preview={preview} />
            ) : edits ? (
              <VoucherPreviewCard preview={preview} edits={edits} onEditsChange={setEdits} />
            ) : null}
            {preview.warnings?.length ? (
              <div className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950/40 dark:text-amber-200">
                {preview.warnings.map((w, i) => (
                  <div key={i}>{w}</div>
                ))}
              </div>
            ) : null}
            {shownError ? (
              <p role="alert" className="text-destructive text-sm">
                {shownError}
              </p>
            ) : null}
            <TallyPostHistory history={history} open={!!error} />
            <DialogFooter>
              <Button variant="outline" disabled={busy} onClick={onClose}>
                Cancel
              </Button>
              <Button disabled={busy || stale || preview.willBeBlocked} onClick={confirm}>
                {busy ? <Loader2Icon className="animate-spin" /> : null}
                {busy ? (localOnly ? "Reapplying…" : "Posting…") : localOnly ? REAPPLY : "Confirm & post"}
              </Button>
            </DialogFooter>
          </>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

function RecordedVoucher({ preview }: { preview: TallyVoucherPreview }) {
  const rows: [string, string | null | undefined][] = [
    ["Voucher type", preview.voucherType],
    ["Voucher no.", preview.voucherNumber],
    ["Recorded voucher date", preview.date],
  ];
  return (
    <div className="rounded-lg border p-4 text-sm">
      <div className="mb-2 font-medium">Recorded Tally voucher</div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-muted-foreground">{label}</dt>
            <dd>{value ? value : "Not recorded"}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
