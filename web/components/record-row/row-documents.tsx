"use client";
// The row's documents: the first three as chips that open the viewer, "+n" for the rest, and
// the upload button that opens the attach dialog. The dialog reports what it attached or
// detached into the row's documents, and closing it saves the row. A record the client names
// itself (a new deposit) gets its pages before it exists; they go with its first save.
import { Loader2, Paperclip } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";

import { AttachDocumentsDialog } from "@/components/documents/attach-documents-dialog";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { AttachmentChip } from "@/components/documents/attachment-chip";
import { DocumentViewer } from "@/components/documents/document-viewer";
import { EVENTS } from "@/lib/constants";
import { fileBaseName, toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import * as ServerApi from "@/lib/server-api";
import { isWriteBusy, isWriteUnknown, type RecordKind } from "@/lib/server-api";

import { readableError } from "./errors";
import type { RecordRowState } from "./use-record-row";

const SHOWN = 3;

export function RowDocuments({ row, kind, entityName }: { row: RecordRowState; kind: RecordKind; entityName: string }) {
  const [viewAt, setViewAt] = useState<number | null>(null);
  const [attaching, setAttaching] = useState(false);
  const docs = toAttachmentRefs(row.values.documents);
  const saved = row.record !== undefined;
  // The dialog reports several pages in a row: each change starts from the latest list.
  const docsNow = () => toAttachmentRefs(row.current().documents);

  const added = (ref: AttachmentRef) => {
    const list = docsNow();
    if (!list.some((d) => d.path === ref.path)) row.setField("documents", [...list, { path: ref.path, type: ref.type }]);
  };
  const gone = (path: string) => row.setField("documents", docsNow().filter((d) => d.path !== path));

  const remove = async (path: string) => {
    const before = row.current().documents;
    gone(path);
    if (!row.record) return;
    try {
      await ServerApi.deleteAttachment(kind, row.record.id, path);
      toast.success("Attachment removed");
      window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: entityName } }));
    } catch (error) {
      logWriteError("Failed to remove attachment", error);
      // Unanswered, it stays out until the write is settled and the list read again; not sent,
      // or refused, it is put back.
      if (isWriteUnknown(error) || isWriteBusy(error)) toastWriteError(error);
      else toast.error(readableError(error));
      if (!isWriteUnknown(error)) row.setField("documents", before);
    }
  };

  return (
    <span className="flex items-center gap-1" data-slot="row-documents">
      {docs.slice(0, SHOWN).map((d, i) => (
        <span key={d.path} title={fileBaseName(d.path)} data-path={d.path}>
          <AttachmentChip file={d.path} size="sm" as="button" onClick={() => {
            // The viewer is the row's: the focus it takes has not left the row.
            row.setDialogOpen("viewer", true);
            setViewAt(i);
          }} onDelete={() => void remove(d.path)} />
        </span>
      ))}
      {docs.length > SHOWN && <span className="text-muted-foreground text-[10px]">+{docs.length - SHOWN}</span>}
      <button
        type="button"
        tabIndex={-1}
        title="Upload attachments (Desktop/Mobile)"
        aria-label="Upload attachments (Desktop/Mobile)"
        disabled={row.saving}
        // Held from the press on: the box being left must not save (and close the row) first.
        onPointerDown={() => row.setDialogOpen("documents", true)}
        onPointerLeave={() => !attaching && row.setDialogOpen("documents", false)}
        onClick={() => {
          row.setDialogOpen("documents", true);
          setAttaching(true);
        }}
        className="relative rounded p-1 disabled:opacity-50"
      >
        {/* Both icons stay in the button, the one not shown hidden: turning the spinner on and
            off then changes how the row paints, not how the table is laid out. */}
        <Paperclip className={row.saving ? "invisible size-3.5" : "size-3.5"} />
        <Loader2 aria-hidden className={row.saving ? "absolute top-1 left-1 size-3.5 animate-spin" : "invisible absolute top-1 left-1 size-3.5"} />
        {docs.length > 0 && (
          <span className="bg-primary text-primary-foreground absolute -top-1 -right-1 rounded-full px-1 text-[9px]">{docs.length}</span>
        )}
      </button>
      {viewAt !== null && (
        <DocumentViewer
          files={docs}
          initialIndex={viewAt}
          open
          onOpenChange={(open) => {
            if (open) return;
            setViewAt(null);
            row.setDialogOpen("viewer", false);
          }}
          entityType={kind}
          entityId={saved ? row.recordId : undefined}
          // A record not created yet has nothing on the server to replace.
          disableEdit={!saved}
          onReplaced={(oldPath, newPath) => row.setField("documents", docsNow().map((d) => (d.path === oldPath ? { ...d, path: newPath } : d)))}
        />
      )}
      {attaching && (
        <AttachDocumentsDialog
          open
          onOpenChange={(open) => {
            if (open) return;
            setAttaching(false);
            row.setDialogOpen("documents", false);
            void row.save(true);
          }}
          recordId={row.recordId}
          isNewRecord={!saved}
          mainType={kind}
          // The values now: the cell is not drawn again for every keystroke elsewhere in the row.
          recordData={row.current()}
          onUploadComplete={added}
          onAttachmentDeleted={(ref) => gone(ref.path)}
        />
      )}
    </span>
  );
}
