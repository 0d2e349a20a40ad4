// The changed fields of one entry: old value struck through, an arrow, the new value; document
// lists as the names removed and added.
import { ArrowRight, User } from "lucide-react";

import { fieldTitle, type FieldChange } from "@/lib/activity/entries";
import { toAttachmentRefs } from "@/lib/documents";
import { formatFieldValue } from "@/lib/format";

function DocumentChanges({ change }: { change: FieldChange }) {
  const before = toAttachmentRefs(change.old);
  const after = toAttachmentRefs(change.new);
  const had = new Set(before.map((d) => d.path));
  const has = new Set(after.map((d) => d.path));
  const name = (p: string) => p.split("/").pop() ?? p;
  return (
    <span data-slot="document-changes" className="flex flex-wrap gap-1">
      {before.filter((d) => !has.has(d.path)).map((d) => (
        <span key={`-${d.path}`} className="rounded border px-1 text-red-600 line-through">{name(d.path)}</span>
      ))}
      {after.filter((d) => !had.has(d.path)).map((d) => (
        <span key={`+${d.path}`} className="rounded border px-1 text-green-700">{name(d.path)}</span>
      ))}
    </span>
  );
}

export function EntryDetails({ diff, changedBy }: { diff: Record<string, FieldChange>; changedBy: string | null }) {
  return (
    <div data-slot="entry-details" className="mt-2 space-y-1 border-t pt-2 text-xs">
      {Object.entries(diff).map(([field, change]) => (
        <div key={field} className="flex flex-wrap items-center gap-1">
          <span className="font-medium">{fieldTitle(field)}:</span>
          {field.toLowerCase() === "documents" ? (
            <DocumentChanges change={change ?? { old: null, new: null }} />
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
