"use client";
// A plain viewer of one record's documents of a type, and a plain upload of files of that type.
import { FileText, Loader2, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fileBaseName, fileKindOf, type AttachmentRef } from "@/lib/documents";
import { formatEnumLabel } from "@/lib/format";
import { attachDocumentToRecord, formatError, getFileUrl, uploadFile, type Id } from "@/lib/server-api";

export function SimpleDocumentViewer({ docs, at, onClose }: { docs: AttachmentRef[]; at: number | null; onClose: () => void }) {
  const [index, setIndex] = useState(0);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => setIndex(at ?? 0), [at]);
  const doc = at === null ? undefined : docs[index];
  useEffect(() => {
    let live = true;
    setUrl(null);
    if (doc) getFileUrl(doc.path).then((u) => live && setUrl(u), (err) => toast.error(formatError(err)));
    return () => void (live = false);
  }, [doc]);

  return (
    <Dialog open={at !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="document-viewer" className="sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle>{doc ? fileBaseName(doc.path) : "Document"}</DialogTitle>
          <DialogDescription>
            {doc ? formatEnumLabel(doc.type) : ""} {docs.length > 1 ? `· ${index + 1} of ${docs.length}` : ""}
          </DialogDescription>
        </DialogHeader>
        <div className="bg-muted flex h-[60vh] items-center justify-center overflow-hidden rounded">
          {url === null ? (
            <Loader2 className="size-6 animate-spin" />
          ) : fileKindOf(doc?.path) === "image" ? (
            // eslint-disable-next-line @next/next/no-img-element
            <img src={url} alt={fileBaseName(doc!.path)} className="max-h-full max-w-full object-contain" />
          ) : (
            <iframe src={url} title={fileBaseName(doc!.path)} className="h-full w-full" />
          )}
        </div>
        {docs.length > 1 && (
          <div className="flex justify-between">
            <Button variant="outline" size="sm" disabled={index === 0} onClick={() => setIndex((i) => i - 1)}>
              Previous
            </Button>
            <Button variant="outline" size="sm" disabled={index === docs.length - 1} onClick={() => setIndex((i) => i + 1)}>
              Next
            </Button>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

export function SimpleUploadDialog({
  open,
  kind,
  recordId,
  type,
  onClose,
  onUploaded,
}: {
  open: boolean;
  kind: string;
  recordId: Id;
  type: string;
  onClose: () => void;
  onUploaded: (ref: AttachmentRef) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const upload = async (files: FileList | null) => {
    if (!files || files.length === 0) return;
    setBusy(true);
    try {
      for (const f of Array.from(files)) {
        const path = await uploadFile(f.name, new Uint8Array(await f.arrayBuffer()));
        await attachDocumentToRecord(kind, recordId, path, type);
        onUploaded({ path, type });
      }
      toast.success("Document uploaded");
      onClose();
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="upload-dialog" className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Upload {formatEnumLabel(type).toLowerCase()}</DialogTitle>
          <DialogDescription>Choose the files to attach to this record.</DialogDescription>
        </DialogHeader>
        <input ref={input} type="file" multiple accept="image/*,application/pdf" className="hidden" onChange={(e) => void upload(e.target.files)} />
        <Button disabled={busy} onClick={() => input.current?.click()}>
          {busy ? <Loader2 className="animate-spin" /> : <Upload />}
          Choose files
        </Button>
        <p className="text-muted-foreground flex items-center gap-1 text-xs">
          <FileText className="size-3" /> PDF or images
        </p>
      </DialogContent>
    </Dialog>
  );
}
