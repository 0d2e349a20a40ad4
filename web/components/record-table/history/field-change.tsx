"use client";
// One field's change in a history view: documents as removed and added chips, any other value
// as the old one struck through, an arrow, and the new one.
import { FileText } from "lucide-react";

import { toAttachmentRefs, fileBaseName, type AttachmentRef } from "@/lib/documents";
import { formatFieldValue } from "@/lib/format";
import { isDocumentsField } from "@/lib/records/history-entries";
import type { FieldChange } from "@/lib/server-api";
import { cn } from "@/lib/utils";

function DocumentChip({ doc, removed }: { doc: AttachmentRef; removed: boolean }) {
  return (
    <span
      className={cn(
        "inline-flex max-w-[12rem] items-center gap-1 rounded border px-1.5 py-0.5 text-xs",
        removed ? "border-red-300 text-red-600 line-through dark:text-red-400" : "border-green-300 text-green-700 dark:text-green-400",
      )}
      title={doc.path}
      data-testid={removed ? "doc-removed" : "doc-added"}
    >
      <FileText className="size-3 shrink-0" />
      <span className="truncate">{fileBaseName(doc.path)}</span>
    </span>
  );
}

export function FieldChangeView({ field, change }: { field: string; change: FieldChange }) {
  if (isDocumentsField(field)) {
    const before = toAttachmentRefs(change?.old);
    const after = toAttachmentRefs(change?.new);
    const removed = before.filter((d) => !after.some((a) => a.path === d.path));
    const added = after.filter((d) => !before.some((b) => b.path === d.path));
    return (
      <span className="flex flex-wrap gap-1">
        {removed.map((d) => (
          <DocumentChip key={`r-${d.path}`} doc={d} removed />
        ))}
        {added.map((d) => (
          <DocumentChip key={`a-${d.path}`} doc={d} removed={false} />
        ))}
      </span>
    );
  }
  return (
    <span className="inline-flex flex-wrap items-center gap-1 text-xs">
      <span className="text-red-600 line-through dark:text-red-400">{formatFieldValue(change?.old, field)}</span>
      <span aria-hidden>→</span>
      <span className="text-green-700 dark:text-green-400">{formatFieldValue(change?.new, field)}</span>
    </span>
  );
}
