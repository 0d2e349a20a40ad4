"use client";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export interface UnsavedChangesDialogProps {
  open: boolean;
  title?: string;
  message?: string;
  onSave: () => void;
  onDiscard: () => void;
  onStay: () => void;
}

// Asked when a row with changes is cancelled: save them, drop them, or go back to the row.
export function UnsavedChangesDialog({
  open,
  title = "Unsaved Changes",
  message = "You have unsaved changes. What would you like to do?",
  onSave,
  onDiscard,
  onStay,
}: UnsavedChangesDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onStay()}>
      <DialogContent data-slot="unsaved-changes" onKeyDown={(e) => e.stopPropagation()}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{message}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onStay}>
            Stay
          </Button>
          <Button variant="destructive" onClick={onDiscard}>
            Discard
          </Button>
          <Button onClick={onSave}>Save &amp; Close</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export const MATCH_TITLE = "A matching record exists";

// Asked when a create got no answer and the list holds a record like it that another user (or an
// earlier entry) stored: take that one, or create this one all the same. Sending again may store
// it twice, so keeping what is stored is the main button and has the focus (Enter keeps).
export function MatchingRecordDialog({ text, onKeep, onCreate, onStay }: { text: string | null; onKeep: () => void; onCreate: () => void; onStay: () => void }) {
  return (
    <Dialog open={text !== null} onOpenChange={(next) => !next && onStay()}>
      <DialogContent data-slot="matching-record" onKeyDown={(e) => e.stopPropagation()}>
        <DialogHeader>
          <DialogTitle>{MATCH_TITLE}</DialogTitle>
          <DialogDescription>{text}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onCreate}>
            Create anyway
          </Button>
          <Button autoFocus onClick={onKeep}>
            Keep it
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
