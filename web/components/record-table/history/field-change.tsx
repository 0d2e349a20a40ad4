"use client";
// One field's change in a history view: documents as the tiles of the removed and added ones,
// which open the viewer; any other value as the old one struck through, an arrow, and the new one.
import { DocumentPreviewTile } from "@/components/documents/document-preview-tile";
import { toAttachmentRefs } from "@/lib/documents";
import { formatFieldValue } from "@/lib/format";
import { isDocumentsField } from "@/lib/records/history-entries";
import type { FieldChange } from "@/lib/server-api";

export function FieldChangeView({ field, change }: { field: string; change: FieldChange }) {
  if (isDocumentsField(field)) {
    // Older records list bare paths; the tiles take references.
    return <DocumentPreviewTile oldDocuments={toAttachmentRefs(change?.old)} newDocuments={toAttachmentRefs(change?.new)} />;
  }
  return (
    <span className="inline-flex flex-wrap items-center gap-1 text-xs">
      <span className="text-red-600 line-through dark:text-red-400">{formatFieldValue(change?.old, field)}</span>
      <span aria-hidden>→</span>
      <span className="text-green-700 dark:text-green-400">{formatFieldValue(change?.new, field)}</span>
    </span>
  );
}
