"use client";
// Recent documents of a record kind, to look at or to attach to another record.
import { FileText, ImageIcon, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fileBaseName, fileKindOf, type AttachmentRef } from "@/lib/documents";
import { formatBytes } from "@/lib/format";
import { documentTypeLabel } from "@/lib/records/kinds";
import { formatError, getRecentDocuments, type RecentDocument } from "@/lib/server-api";
import { DocumentViewer } from "./document-viewer";
import { PdfThumbnail } from "./pdf-thumbnail";
import { useFileUrl } from "./use-file-url";

export interface DocumentBrowserProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entityType: string;
  mode?: "browse";
  docType?: string;
  onAttach?: (ref: AttachmentRef) => void;
}

function Thumb({ doc }: { doc: RecentDocument }) {
  const url = useFileUrl(doc.filePath);
  const kind = fileKindOf(doc.filePath, doc.mimeType);
  const [broken, setBroken] = useState(false);
  if (url && !broken && kind === "image") {
    // eslint-disable-next-line @next/next/no-img-element
    return <img src={url} alt="" className="h-full w-full object-cover" onError={() => setBroken(true)} />;
  }
  if (url && !broken && kind === "pdf") return <PdfThumbnail src={url} targetWidth={200} className="h-full w-full" onError={() => setBroken(true)} />;
  return kind === "pdf" ? <FileText className="size-10 text-red-600" /> : <ImageIcon className="size-10 text-blue-600" />;
}

export function DocumentBrowser({ open, onOpenChange, entityType, docType, onAttach }: DocumentBrowserProps) {
  const [docs, setDocs] = useState<RecentDocument[] | null>(null);
  const [viewAt, setViewAt] = useState<number | null>(null);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setDocs(null);
    getRecentDocuments(entityType, 50).then(
      (list) => live && setDocs((list ?? []).filter((d) => !docType || d.docType === docType)),
      (err) => {
        if (!live) return;
        setDocs([]);
        toast.error("Failed to load documents", { description: formatError(err) });
      },
    );
    return () => void (live = false);
  }, [open, entityType, docType]);

  const nameOf = (d: RecentDocument) => d.originalName || fileBaseName(d.filePath);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-4xl">
        <DialogHeader>
          <DialogTitle>Browse Documents</DialogTitle>
          <DialogDescription>
            {docType ? `Select a ${documentTypeLabel(docType).toLowerCase()} to attach.` : "Select a document to attach."}
          </DialogDescription>
        </DialogHeader>
        {docs === null ? (
          <div className="flex justify-center p-8">
            <Loader2 className="size-6 animate-spin" />
          </div>
        ) : docs.length === 0 ? (
          <p className="p-8 text-center text-sm text-muted-foreground">No recent documents found.</p>
        ) : (
          <div className="grid max-h-[60vh] grid-cols-4 gap-3 overflow-y-auto">
            {docs.map((d, i) => (
              <div key={`${d.id}-${d.filePath}`} className="group relative flex cursor-pointer flex-col gap-1 rounded border p-2" data-testid="browser-card" onClick={() => setViewAt(i)}>
                <div className="flex aspect-square items-center justify-center overflow-hidden rounded bg-muted">
                  <Thumb doc={d} />
                </div>
                <span className="truncate text-xs font-medium" title={nameOf(d)}>
                  {nameOf(d)}
                </span>
                <span className="text-[10px] text-muted-foreground">
                  {documentTypeLabel(d.docType ?? "")}
                  {d.fileSize && d.fileSize > 0 ? ` · ${formatBytes(d.fileSize)}` : ""}
                </span>
                {onAttach && (
                  <Button
                    size="sm"
                    className="absolute top-3 right-3 hidden group-hover:inline-flex"
                    onClick={(e) => {
                      e.stopPropagation();
                      onAttach({ path: d.filePath, type: d.docType ?? "GENERIC" });
                      toast.success("Document selected", { description: `${nameOf(d)} will be attached.` });
                      onOpenChange(false);
                    }}
                  >
                    Attach
                  </Button>
                )}
              </div>
            ))}
          </div>
        )}
        {docs && docs.length > 0 && (
          <DocumentViewer
            files={docs.map((d) => ({ path: d.filePath, type: d.docType ?? undefined, entityId: d.entityId ?? undefined, mimeType: d.mimeType }))}
            initialIndex={viewAt ?? 0}
            open={viewAt !== null}
            onOpenChange={(o) => !o && setViewAt(null)}
            entityType={entityType}
            onReplaced={(oldPath, newPath) => setDocs((list) => list?.map((d) => (d.filePath === oldPath ? { ...d, filePath: newPath } : d)) ?? null)}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
