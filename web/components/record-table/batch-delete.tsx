"use client";

import { Trash2 } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { AppLogger } from "@/lib/logger";

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/**
 * The bar over a selection and its confirmation. The selection is cleared only after the
 * delete succeeded; a refusal keeps it.
 */
export function BatchDeleteBar({
  selectedIds,
  onClear,
  onBatchDelete,
}: {
  selectedIds: string[];
  onClear: () => void;
  onBatchDelete?: (ids: string[]) => Promise<unknown>;
}) {
  const [confirming, setConfirming] = useState(false);
  const n = selectedIds.length;
  if (n === 0) return null;
  const confirm = async () => {
    setConfirming(false);
    if (!onBatchDelete) return;
    AppLogger.info("[BulkDelete] Calling onBatchDelete with IDs:", selectedIds);
    try {
      await onBatchDelete(selectedIds);
      AppLogger.info("[BulkDelete] Success, clearing selection");
      onClear();
    } catch (error) {
      AppLogger.error("[BulkDelete] Failed:", error);
    }
  };
  return (
    <div className="bg-muted/60 flex items-center gap-3 rounded-md border px-3 py-1.5 text-sm" data-slot="batch-delete-bar">
      <span className="font-medium">
        {n} {plural(n, "item", "items")} selected
      </span>
      <Button size="sm" variant="ghost" className="h-7" onClick={onClear}>
        Clear
      </Button>
      <Button size="sm" variant="destructive" className="h-7" disabled={!onBatchDelete} onClick={() => setConfirming(true)}>
        <Trash2 className="size-3.5" />
        Delete Selected
      </Button>
      <Dialog open={confirming} onOpenChange={setConfirming}>
        <DialogContent onInteractOutside={(e) => e.preventDefault()} onOpenAutoFocus={(e) => e.preventDefault()}>
          <DialogHeader>
            <DialogTitle>
              Delete {n} {plural(n, "record", "records")}?
            </DialogTitle>
            <DialogDescription>
              This action cannot be undone. The selected records will be permanently deleted along with their attachments.
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" autoFocus onClick={() => setConfirming(false)}>
              Cancel
            </Button>
            <Button variant="destructive" disabled={n === 0} onClick={() => void confirm()}>
              Delete {n}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
