"use client";
// The document screens as the record table's documents cell opens them: the viewer on a chip,
// the attach dialog on the paperclip.
import type { AttachDialogProps, DocumentViewerProps, RecordTableSlots } from "@/components/record-table";

import { AttachDocumentsDialog } from "./attach-documents-dialog";
import { DocumentViewer } from "./document-viewer";

function TableDocumentViewer({ open, onOpenChange, document, documents, kind, recordId }: DocumentViewerProps) {
  const at = documents.findIndex((d) => d.path === document.path);
  return (
    <DocumentViewer
      files={at === -1 ? [document, ...documents] : documents}
      initialIndex={Math.max(at, 0)}
      open={open}
      onOpenChange={onOpenChange}
      entityType={kind}
      entityId={recordId}
    />
  );
}

function TableAttachDialog({ open, onOpenChange, recordId, kind, record, onUploaded, onDeleted }: AttachDialogProps) {
  return (
    <AttachDocumentsDialog
      open={open}
      onOpenChange={onOpenChange}
      // The record's own id, as the server gave it (the table keys rows by its text).
      recordId={record.id ?? recordId}
      mainType={kind}
      recordData={record}
      onUploadComplete={onUploaded}
      onAttachmentDeleted={(ref) => onDeleted(ref.path)}
    />
  );
}

/** Hand to `RecordTable` as (part of) its `slots`. */
export const DOCUMENT_TABLE_SLOTS: Pick<RecordTableSlots, "DocumentViewer" | "AttachDialog"> = {
  DocumentViewer: TableDocumentViewer,
  AttachDialog: TableAttachDialog,
};
