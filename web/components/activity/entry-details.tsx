// The changed fields of one entry: old value struck through, an arrow, the new value; document
// lists as the tiles of the documents removed and added, each opening the viewer.
import { ArrowRight, User } from "lucide-react";
import { useMemo } from "react";

import { DocumentPreviewTile } from "@/components/documents/document-preview-tile";
import { fieldTitle, type FieldChange } from "@/lib/activity/entries";
import { toAttachmentRefs } from "@/lib/documents";
import { formatFieldValue } from "@/lib/format";

function DocumentChanges({ change }: { change: FieldChange | undefined }) {
  // Read once per change: the tiles and an open viewer keep their lists while the feed redraws.
  const before = useMemo(() => toAttachmentRefs(change?.old), [change]);
  const after = useMemo(() => toAttachmentRefs(change?.new), [change]);
  return (
    // A tile, and the viewer it opens, are not a click on the entry (which folds it).
    <div data-slot="document-changes" onClick={(e) => e.stopPropagation()}>
      <DocumentPreviewTile oldDocuments={before} newDocuments={after} />
    </div>
  );
}

export function EntryDetails({ diff, changedBy }: { diff: Record<string, FieldChange>; changedBy: string | null }) {
  return (
    <div data-slot="entry-details" className="mt-2 space-y-1 border-t pt-2 text-xs">
      {Object.entries(diff).map(([field, change]) => (
        <div key={field} className="flex flex-wrap items-center gap-1">
          <span className="font-medium">{fieldTitle(field)}:</span>
          {field.toLowerCase() === "documents" ? (
            <DocumentChanges change={change} />
          ) : (
            <>
              <span className="text-red-600 line-through">{formatFieldValue(change?.old, field)}</span>
              <ArrowRight className="size-3" />
              <span className="text-green-700">{formatFieldValue(change?.new, field)}</span>
            </>
          )}
        </div>
      ))}
      {changedBy && (
        <div className="text-muted-foreground flex items-center gap-1">
          <User className="size-3" />
          {changedBy}
        </div>
      )}
    </div>
  );
}
