"use client";
// One full-screen viewer for a list of documents: pictures with zoom, PDFs page by page, other
// files offered for opening; a picture of a saved record can be edited and replaced, with undo.
import { ChevronLeft, ChevronRight, Download, ExternalLink, FileText, Pencil, X } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { fileBaseName, fileKindOf, isStoredPath, stripQuery } from "@/lib/documents";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { getFileUrl, replaceDocument, uploadFile, type Id } from "@/lib/server-api";
import { cn } from "@/lib/utils";
import { ImageEditDialog } from "./image-edit-dialog";
import { PdfThumbnail } from "./pdf-thumbnail";
import { undoReplacement } from "./replace-undo";

const ImageZoomViewer = lazy(() => import("./image-zoom-viewer").then((m) => ({ default: m.ImageZoomViewer })));
const PdfViewer = lazy(() => import("./pdf-viewer").then((m) => ({ default: m.PdfViewer })));

export const UNDO_TOAST_MS = 8000;

export type ViewerEntry = string | { path: string; type?: string; mimeType?: string | null; entityId?: Id | null };

export interface DocumentViewerProps {
  files: ViewerEntry[];
  initialIndex?: number;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entityType?: string;
  entityId?: Id | null;
  disableEdit?: boolean;
  onReplaced?: (oldPath: string, newPath: string) => void;
}

const entryPath = (e: ViewerEntry) => (typeof e === "string" ? e : e.path);

// The stored path an entry's address stands for, or undefined when it names none.
export function storedPathOfEntry(path: string): string | undefined {
  const lower = path.toLowerCase();
  if (lower.startsWith("blob:") || lower.startsWith("data:")) return undefined;
  const bare = stripQuery(path);
  const at = bare.indexOf("/attachments/");
  if (at !== -1) return decodeURIComponent(bare.slice(at + "/attachments/".length));
  if (lower.startsWith("http://") || lower.startsWith("https://")) return undefined;
  return bare;
}

export function DocumentViewer(props: DocumentViewerProps) {
  const { files, open } = props;
  const [index, setIndex] = useState(props.initialIndex ?? 0);
  const [opening, setOpening] = useState(0);
  useEffect(() => {
    if (open) {
      setIndex(props.initialIndex ?? 0);
      setOpening((n) => n + 1);
    }
  }, [open, props.initialIndex]);
  if (!files[index]) return null;
  return <ViewerBody key={opening} {...props} index={index} setIndex={setIndex} />;
}

function ViewerBody({
  files,
  open,
  onOpenChange,
  entityType,
  entityId,
  disableEdit = false,
  onReplaced,
  index,
  setIndex,
}: DocumentViewerProps & { index: number; setIndex: (f: (i: number) => number) => void }) {
  const [resolved, setResolved] = useState<Record<string, string>>({});
  const [editFile, setEditFile] = useState<File | null>(null);
  const [replacing, setReplacing] = useState(false);
  const [failed, setFailed] = useState<Record<number, boolean>>({});
  const total = files.length;

  useEffect(() => {
    let live = true;
    for (const entry of files) {
      const p = entryPath(entry);
      if (!isStoredPath(p) || resolved[p] !== undefined) continue;
      getFileUrl(p).then(
        (url) => live && setResolved((r) => (r[p] === undefined ? { ...r, [p]: url } : r)),
        () => live && setResolved((r) => (r[p] === undefined ? { ...r, [p]: p } : r)),
      );
    }
    return () => void (live = false);
  }, [files, resolved]);

  const addressOf = useCallback(
    (entry: ViewerEntry): string | undefined => {
      const p = entryPath(entry);
      if (isStoredPath(p)) return resolved[p];
      const last = fileBaseName(stripQuery(p));
      return resolved[last] ?? p;
    },
    [resolved],
  );

  const entry = files[index];
  const path = entryPath(entry);
  const address = addressOf(entry);
  const mimeType = typeof entry === "string" ? undefined : entry.mimeType;
  const kind = fileKindOf(address ?? path, mimeType);
  const recordId = (typeof entry === "string" ? undefined : entry.entityId) ?? entityId;
  const canEdit = !!entityType && recordId != null && kind === "image" && !disableEdit && !!path;

  const move = useCallback((by: number) => setIndex((i) => (i + by + total) % total), [setIndex, total]);

  useEffect(() => {
    if (!open || total < 2) return;
    const onKey = (e: KeyboardEvent) => {
      if (editFile) return;
      if (e.key === "ArrowRight") move(1);
      else if (e.key === "ArrowLeft") move(-1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, total, move, editFile]);

  const startEdit = async () => {
    try {
      if (!address) throw new Error("no address");
      const res = await fetch(address);
      if (!res.ok) throw new Error(`status ${res.status}`);
      const blob = await res.blob();
      setEditFile(new File([blob], fileBaseName(stripQuery(path)), { type: blob.type }));
    } catch {
      toast.error("Failed to load image for editing");
    }
  };

  const replaceKey = useRef<{ file: File; key: string } | null>(null);
  const replaceWith = async (file: File, name: string) => {
    const oldPath = storedPathOfEntry(path);
    const type = typeof entry === "string" ? undefined : entry.type;
    if (!entityType || recordId == null || !oldPath || !type) {
      toast.error("Cannot replace document: missing record info");
      return;
    }
    setReplacing(true);
    // One key per edited file, kept until it is replaced: an attempt whose answer was lost may
    // have stored it, and the key finds that copy instead of storing it again.
    if (replaceKey.current?.file !== file) replaceKey.current = { file, key: crypto.randomUUID() };
    try {
      const newPath = await uploadFile(name, file, { uploadKey: replaceKey.current.key });
      if (!newPath) {
        toast.error("Failed to upload edited file");
        return;
      }
      await replaceDocument(entityType, recordId, oldPath, newPath, type);
      replaceKey.current = null;
      const newUrl = await getFileUrl(newPath);
      setResolved((r) => ({ ...r, [oldPath]: `${newUrl}?v=${Date.now()}` }));
      setEditFile(null);
      onReplaced?.(oldPath, newPath);
      toast.success("Document replaced", {
        duration: UNDO_TOAST_MS,
        action: {
          label: "Undo",
          onClick: () =>
            undoReplacement(entityType, recordId, oldPath, newPath, async () => {
              // Whoever followed the replacement takes the old path back.
              onReplaced?.(newPath, oldPath);
              const own = await getFileUrl(oldPath).catch(() => oldPath);
              setResolved((r) => ({ ...r, [oldPath]: `${own}?v=${Date.now()}` }));
            }),
        },
      });
    } catch (err) {
      // Unanswered, it may be done: told as not answered yet, and settled by a read of the record.
      logWriteError("Failed to replace document:", err);
      toastWriteError(err, "Failed to replace document");
    } finally {
      setReplacing(false);
    }
  };

  const title = fileBaseName(stripQuery(path));
  const downloadName = useMemo(() => title, [title]);

  // The box clips nothing (its parts scroll by themselves): in WebKit a rounded box that clips its
  // content makes every frame slower, and pdf.js draws a page a little each frame.
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        showCloseButton={false}
        onPointerDownOutside={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
        className="flex h-[92vh] w-[96vw] max-w-none flex-col gap-0 overflow-visible p-0 sm:max-w-none"
        data-testid="document-viewer"
      >
        <div className="flex items-center gap-2 border-b px-4 py-2">
          <DialogTitle className="min-w-0 flex-1 truncate text-sm" title={title}>
            {title}
          </DialogTitle>
          <DialogDescription className="sr-only">Document preview</DialogDescription>
          <span className="text-xs text-muted-foreground" data-testid="viewer-position">
            {index + 1} of {total}
          </span>
          {canEdit && (
            <Button size="sm" variant="outline" disabled={replacing} onClick={() => void startEdit()}>
              <Pencil /> Edit image
            </Button>
          )}
          {address && (
            <>
              <Button size="icon-sm" variant="ghost" asChild title="Open in new window">
                <a href={address} target="_blank" rel="noopener noreferrer">
                  <ExternalLink />
                </a>
              </Button>
              <Button size="icon-sm" variant="ghost" asChild title="Download">
                <a href={address} download={downloadName}>
                  <Download />
                </a>
              </Button>
            </>
          )}
          <Button size="sm" variant="ghost" onClick={() => onOpenChange(false)}>
            <X /> Close
          </Button>
        </div>
        <div className="relative min-h-0 flex-1 bg-muted/40 last:rounded-b-lg">
          <Suspense fallback={<div className="flex h-full items-center justify-center text-sm text-muted-foreground">Loading preview...</div>}>
          {kind === "image" && address && !failed[index] ? (
            <ImageZoomViewer key={`img-${index}-${address}`} src={address} alt={title} onError={() => setFailed((f) => ({ ...f, [index]: true }))} />
          ) : kind === "pdf" && address ? (
            <PdfViewer key={`pdf-${index}-${address}`} src={address} />
          ) : (kind === "image" || kind === "pdf") && !address ? (
            <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Loading preview...</div>
          ) : (
            <div className="flex h-full flex-col items-center justify-center gap-3 text-muted-foreground">
              <FileText className="size-12" />
              <p>Preview not available</p>
              {address && (
                <Button variant="outline" onClick={() => window.open(address, "_blank", "noopener,noreferrer")}>
                  Open File
                </Button>
              )}
            </div>
          )}
          </Suspense>
          {total > 1 && (
            <>
              <Button size="icon" variant="secondary" title="Previous" className="absolute top-1/2 left-3 -translate-y-1/2 rounded-full" onClick={() => move(-1)}>
                <ChevronLeft />
              </Button>
              <Button size="icon" variant="secondary" title="Next" className="absolute top-1/2 right-3 -translate-y-1/2 rounded-full" onClick={() => move(1)}>
                <ChevronRight />
              </Button>
            </>
          )}
        </div>
        {total > 1 && (
          <div className="flex gap-2 overflow-x-auto border-t p-2" data-testid="viewer-strip">
            {files.map((f, i) => {
              const a = addressOf(f);
              const k = fileKindOf(a ?? entryPath(f), typeof f === "string" ? undefined : f.mimeType);
              return (
                <button
                  key={`${entryPath(f)}-${i}`}
                  type="button"
                  onClick={() => setIndex(() => i)}
                  className={cn(
                    "relative size-16 shrink-0 overflow-hidden rounded border bg-background text-[10px] font-semibold",
                    i === index ? "ring-2 ring-primary" : "opacity-50",
                  )}
                >
                  {!a ? (
                    k === "pdf" ? "PDF" : k === "image" ? "IMG" : "DOC"
                  ) : k === "image" ? (
                    // eslint-disable-next-line @next/next/no-img-element
                    <img src={a} alt="" className="h-full w-full object-cover" draggable={false} />
                  ) : k === "pdf" ? (
                    <>
                      <PdfThumbnail src={a} targetWidth={64} className="h-full w-full" />
                      <span className="absolute bottom-0 left-0 bg-red-600 px-1 text-white">PDF</span>
                    </>
                  ) : (
                    "DOC"
                  )}
                </button>
              );
            })}
          </div>
        )}
        <ImageEditDialog
          open={editFile !== null}
          onOpenChange={(o) => !o && setEditFile(null)}
          file={editFile}
          onSave={(file, name) => void replaceWith(file, name)}
        />
      </DialogContent>
    </Dialog>
  );
}
