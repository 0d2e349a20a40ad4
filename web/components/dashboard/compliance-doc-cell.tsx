"use client";
// One document type of one record: its files as chips (view, remove), or an upload button that
// opens the attach dialog for the record.
import { Ban } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { AttachDocumentsDialog } from "@/components/documents/attach-documents-dialog";
import { DocumentViewer } from "@/components/documents/document-viewer";
import { Button } from "@/components/ui/button";
import { toastWriteError } from "@/lib/writes/write-toast";
import type { DashRecord } from "@/lib/dashboard/figures";
import { toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { EVENTS } from "@/lib/constants";
import { formatEnumLabel } from "@/lib/format";
import { deleteAttachment, type Id } from "@/lib/server-api";

import { RemovableChip } from "./removable-chip";

const ofType = (documents: unknown, type: string) => toAttachmentRefs(documents).filter((d) => d.type === type);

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
  const [attaching, setAttaching] = useState(false);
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
      toastWriteError(err);
    }
  };

  const attach = () => {
    onSelect();
    setAttaching(true);
  };
  const label = formatEnumLabel(type).toLowerCase();

  return (
    // Clicks inside the cell, and inside the dialogs it opens, never reach the row.
    <div data-slot="doc-cell" data-type={type} className="flex flex-wrap items-center justify-center gap-1" onClick={(e) => e.stopPropagation()}>
      {docs.length > 0 ? (
        docs.map((d, i) => (
          <RemovableChip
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
        <Button variant="ghost" size="sm" className="text-muted-foreground h-6 px-1 text-xs opacity-60" onClick={attach}>
          + Upload
        </Button>
      ) : (
        <Button variant="ghost" size="icon-sm" data-slot="missing-doc" title={`Upload ${label}`} aria-label={`Upload ${label}`} className="size-6 text-red-500" onClick={attach}>
          <Ban />
        </Button>
      )}
      {viewAt !== null && (
        <DocumentViewer
          open
          onOpenChange={(o) => !o && setViewAt(null)}
          files={docs}
          initialIndex={viewAt}
          entityType={kind}
          entityId={recordId}
          onReplaced={(oldPath, newPath) => setDocs((list) => list.map((d) => (d.path === oldPath ? { ...d, path: newPath } : d)))}
        />
      )}
      {attaching && (
        <AttachDocumentsDialog
          open
          onOpenChange={setAttaching}
          recordId={recordId}
          mainType={kind}
          recordData={record}
          onUploadComplete={(ref) => ref.type === type && setDocs((list) => (list.some((d) => d.path === ref.path) ? list : [...list, ref]))}
          onAttachmentDeleted={(ref) => setDocs((list) => list.filter((d) => d.path !== ref.path))}
        />
      )}
    </div>
  );
}
