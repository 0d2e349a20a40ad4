"use client";
// A three-way question before something with unsaved changes closes: save, discard or stay.
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export interface UnsavedChangesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSave: () => void;
  onDiscard: () => void;
  title?: string;
  message?: string;
  saveLabel?: string;
  discardLabel?: string;
}

export function UnsavedChangesDialog({
  open,
  onOpenChange,
  onSave,
  onDiscard,
  title = "Unsaved Changes",
  message = "You have unsaved changes. What would you like to do?",
  saveLabel = "Save & Close",
  discardLabel = "Discard",
}: UnsavedChangesDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-sm" showCloseButton={false}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{message}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-2">
          <Button className="w-full" onClick={() => (onOpenChange(false), onSave())}>
            {saveLabel}
          </Button>
          <Button className="w-full" variant="destructive" onClick={() => (onOpenChange(false), onDiscard())}>
            {discardLabel}
          </Button>
          <Button className="w-full" variant="outline" onClick={() => onOpenChange(false)}>
            Stay
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
