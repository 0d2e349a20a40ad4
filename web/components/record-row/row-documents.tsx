"use client";
// The row's documents: the first three as chips, "+n" for the rest, and the upload button with
// a count. Removing a chip on an opened record removes the attachment on the server too.
import { Loader2, Paperclip, X } from "lucide-react";
import { toast } from "sonner";

import { EVENTS } from "@/lib/constants";
import { toAttachmentRefs } from "@/lib/documents/attachment-refs";
import { AppLogger } from "@/lib/logger";
import * as ServerApi from "@/lib/server-api";
import type { RecordKind } from "@/lib/server-api";

import { readableError } from "./errors";
import type { RecordRowState } from "./use-record-row";

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function RowDocuments({ row, kind, entityName, onAttach }: { row: RecordRowState; kind: RecordKind; entityName: string; onAttach?: () => void }) {
  const docs = toAttachmentRefs(row.values.documents);
  const remove = async (path: string) => {
    const before = row.values.documents;
    row.setField("documents", docs.filter((d) => d.path !== path));
    if (!row.record) return;
    try {
      await ServerApi.deleteAttachment(kind, row.record.id, path);
      toast.success("Attachment removed");
      window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: entityName } }));
    } catch (error) {
      AppLogger.error("Failed to remove attachment", error);
      toast.error(readableError(error));
      row.setField("documents", before);
    }
  };
  return (
    <span className="flex items-center gap-1" data-slot="row-documents">
      {docs.slice(0, 3).map((d) => (
        <span key={d.path} className="bg-muted inline-flex max-w-24 items-center gap-0.5 rounded px-1 text-[10px]" title={d.path}>
          <span className="truncate">{fileName(d.path)}</span>
          <button type="button" tabIndex={-1} aria-label={`Remove ${fileName(d.path)}`} onClick={() => void remove(d.path)}>
            <X className="size-3" />
          </button>
        </span>
      ))}
      {docs.length > 3 && <span className="text-muted-foreground text-[10px]">+{docs.length - 3}</span>}
      <button
        type="button"
        tabIndex={-1}
        title="Upload attachments (Desktop/Mobile)"
        aria-label="Upload attachments (Desktop/Mobile)"
        disabled={row.saving || !onAttach}
        onClick={onAttach}
        className="relative rounded p-1 disabled:opacity-50"
      >
        {row.saving ? <Loader2 className="size-3.5 animate-spin" /> : <Paperclip className="size-3.5" />}
        {docs.length > 0 && (
          <span className="bg-primary text-primary-foreground absolute -top-1 -right-1 rounded-full px-1 text-[9px]">{docs.length}</span>
        )}
      </button>
    </span>
  );
}
