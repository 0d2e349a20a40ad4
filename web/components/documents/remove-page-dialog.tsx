"use client";
// The question before a page leaves its tile: a stored page is detached from the record at once.
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export function RemovePageDialog({ open, existing, onCancel, onRemove }: { open: boolean; existing: boolean; onCancel: () => void; onRemove: () => void }) {
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onCancel()}>
      <DialogContent className="sm:max-w-sm" showCloseButton={false}>
        <DialogHeader>
          <DialogTitle>Remove this page?</DialogTitle>
          <DialogDescription>
            {existing
              ? "This detaches the page from the record now — the stored file is kept for audit history."
              : "The page has not been uploaded yet, so nothing on the record changes."}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={onRemove}>
            Remove
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
