"use client";
// Confirms taking a flag back out of Tally; the words follow the last post and the flag.
import { Loader2Icon } from "lucide-react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import type { TallyPostRecord } from "@/lib/server-api";
import { revertTexts, revertVoucherLine } from "@/lib/tally";

export interface TallyRevertDialogProps {
  open: boolean;
  flagKind: string | null;
  busy: boolean;
  error: string | null;
  lastPost: TallyPostRecord | null;
  onClose: () => void;
  onConfirm: () => void;
}

export function TallyRevertDialog({ open, flagKind, busy, error, lastPost, onClose, onConfirm }: TallyRevertDialogProps) {
  const texts = revertTexts(lastPost?.status, flagKind);
  return (
    <Dialog open={open} onOpenChange={(next) => !next && !busy && onClose()}>
      <DialogContent showCloseButton={false} data-testid="tally-revert-dialog">
        <DialogHeader>
          <DialogTitle>{texts.title}</DialogTitle>
          <DialogDescription>{texts.description}</DialogDescription>
        </DialogHeader>
        <p className="text-muted-foreground text-sm">{revertVoucherLine(texts, lastPost)}</p>
        {error ? (
          <p role="alert" className="text-destructive text-sm">
            {error}
          </p>
        ) : null}
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant={texts.destructive ? "destructive" : "default"} disabled={busy} onClick={onConfirm}>
            {busy ? (
              <>
                <Loader2Icon className="animate-spin" />
                {texts.busy}
              </>
            ) : (
              texts.button
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
