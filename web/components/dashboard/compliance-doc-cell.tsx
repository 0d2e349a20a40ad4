"use client";
// One document type of one record: its files as chips (view, remove), or an upload button.
import { Ban, FileText, X } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import type { DashRecord } from "@/lib/dashboard/figures";
import { fileBaseName, toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { EVENTS } from "@/lib/constants";
import { formatEnumLabel } from "@/lib/format";
import { deleteAttachment, formatError, type Id } from "@/lib/server-api";

import { SimpleDocumentViewer, SimpleUploadDialog } from "./document-dialogs";

const ofType = (documents: unknown, type: string) => toAttachmentRefs(documents).filter((d) => d.type === type);

function Chip({ doc, onOpen, onRemove }: { doc: AttachmentRef; onOpen: () => void; onRemove: () => void }) {
  const [confirm, setConfirm] = useState(false);
  return (
    <span data-slot="doc-chip" className="bg-muted inline-flex max-w-32 items-center gap-0.5 rounded border px-1 py-0.5 text-[11px]">
      <button type="button" className="flex min-w-0 items-center gap-0.5" title={fileBaseName(doc.path)} onClick={onOpen}>
        <FileText className="size-3 shrink-0" />
        <span className="truncate">{fileBaseName(doc.path)}</span>
      </button>
      <Popover open={confirm} onOpenChange={setConfirm}>
        <PopoverTrigger asChild>
          <button type="button" aria-label="Remove attachment" className="text-muted-foreground hover:text-destructive shrink-0" onClick={(e) => e.stopPropagation()}>
            <X className="size-3" />
          </button>
        </PopoverTrigger>
        <PopoverContent side="bottom" className="w-48 p-3" onClick={(e) => e.stopPropagation()}>
          <p className="mb-2 text-sm">Remove attachment?</p>
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="outline" autoFocus onClick={() => setConfirm(false)}>
              Cancel
            </Button>
            <Button
              size="sm"
              variant="destructive"
              onClick={() => {
                setConfirm(false);
                onRemove();
              }}
            >
              Remove
            </Button>
          </div>
        </PopoverContent>
      </Popover>
    </span>
  );
}

export function ComplianceDocCell({
  kind,
  recordId,
  record,
  type,
  optional,
  onSelect,
}: {
  kind: string;
  recordId: Id;
  record: DashRecord;
  type: string;
  optional: boolean;
  onSelect: () => void;
}) {
  const [docs, setDocs] = useState<AttachmentRef[]>(() => ofType(record.documents, type));
  const [viewAt, setViewAt] = useState<number | null>(null);
  const [uploading, setUploading] = useState(false);
  useEffect(() => setDocs(ofType(record.documents, type)), [record.documents, type]);

  const remove = async (doc: AttachmentRef) => {
    const before = docs;
    setDocs(before.filter((d) => d.path !== doc.path));
    try {
      await deleteAttachment(kind, recordId, doc.path);
      toast.success("Attachment removed");
      window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: kind } }));
    } catch (err) {
      setDocs(before);
      toast.error(formatError(err));
    }
  };

  return (
    <div data-slot="doc-cell" data-type={type} className="flex flex-wrap items-center justify-center gap-1" onClick={(e) => e.stopPropagation()}>
      {docs.length > 0 ? (
        docs.map((d, i) => (
          <Chip
            key={d.path}
            doc={d}
            onOpen={() => {
              onSelect();
              setViewAt(i);
            }}
            onRemove={() => void remove(d)}
          />
        ))
      ) : optional ? (
        <Button
          variant="ghost"
          size="sm"
          className="text-muted-foreground h-6 px-1 text-xs opacity-60"
          onClick={() => {
            onSelect();
            setUploading(true);
          }}
        >
          + Upload
        </Button>
      ) : (
        <Button
          variant="ghost"
          size="icon-sm"
          data-slot="missing-doc"
          title={`Upload ${formatEnumLabel(type).toLowerCase()}`}
          aria-label={`Upload ${formatEnumLabel(type).toLowerCase()}`}
          className="size-6 text-red-500"
          onClick={() => {
            onSelect();
            setUploading(true);
          }}
        >
          <Ban />
        </Button>
      )}
      {viewAt !== null && <SimpleDocumentViewer docs={docs} at={viewAt} onClose={() => setViewAt(null)} />}
      {uploading && (
        <SimpleUploadDialog
          open
          kind={kind}
          recordId={recordId}
          type={type}
          onClose={() => setUploading(false)}
          onUploaded={(ref) => ref.type === type && setDocs((list) => (list.some((d) => d.path === ref.path) ? list : [...list, ref]))}
        />
      )}
    </div>
  );
}
