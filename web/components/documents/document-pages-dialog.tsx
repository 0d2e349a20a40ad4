"use client";
// Every page of one document type as numbered cards, with add, replace and remove.
import { Plus, RefreshCw, Trash2 } from "lucide-react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { documentTypeLabel } from "@/lib/records/kinds";
import { PageThumb, type PageLike } from "./page-thumb";

export interface DocumentPagesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  docType: string;
  pages: PageLike[];
  onAdd: () => void;
  onReplace?: (index: number) => void;
  onRemove: (index: number) => void;
  onPreview: (index: number) => void;
  canAdd?: boolean;
}

export function DocumentPagesDialog({ open, onOpenChange, docType, pages, onAdd, onReplace, onRemove, onPreview, canAdd = true }: DocumentPagesDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>{documentTypeLabel(docType)}</DialogTitle>
          <DialogDescription>
            {pages.length} {pages.length === 1 ? "page" : "pages"} · in the order added
          </DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-4 gap-3">
          {pages.map((page, i) => (
            <div key={page.key} className="flex flex-col gap-1">
              <div className="relative aspect-[3/4] cursor-pointer overflow-hidden rounded border bg-muted" onClick={() => onPreview(i)}>
                <PageThumb page={page} pdfWidth={200} />
                <span className="absolute bottom-1 left-1 rounded bg-black/60 px-1.5 text-[10px] font-semibold text-white">{i + 1}</span>
              </div>
              <div className="flex gap-1">
                {onReplace && (
                  <Button size="sm" variant="outline" className="flex-1" onClick={() => onReplace(i)}>
                    <RefreshCw /> Replace
                  </Button>
                )}
                <Button size="icon-sm" variant="outline" title="Remove page" onClick={() => onRemove(i)}>
                  <Trash2 />
                </Button>
              </div>
            </div>
          ))}
          {canAdd && (
            <button type="button" className="flex aspect-[3/4] flex-col items-center justify-center gap-1 rounded border-2 border-dashed text-sm text-muted-foreground" onClick={onAdd}>
              <Plus /> Add page
            </button>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
