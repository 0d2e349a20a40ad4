"use client";

// The confirmation before a file with matched lines is deleted: which records lose their match,
// which fields go back to their values before it and which edits stay.
import { Loader2 } from "lucide-react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fileName, keptFields, periodText, revertFields, unlinkHeading, unlinkTitle, type StatementFileEntry } from "@/lib/reconciliation/statement-files";
import type { StatementImportDeletePreview, StatementUnlink } from "@/lib/server-api";

export interface StatementFileDeleteViewProps {
  entry: StatementFileEntry;
  lines: number;
  preview: StatementImportDeletePreview | null;
  loading: boolean;
  error: string | null;
  deleting: boolean;
  onCancel: () => void;
  onDelete: () => void;
}

function UnlinkItem({ u }: { u: StatementUnlink }) {
  const { code, rest } = unlinkTitle(u);
  const revert = revertFields(u);
  const kept = keptFields(u);
  return (
    <li className="space-y-1 rounded border p-2 text-sm" title={`${u.entityType} ${u.entityId}`}>
      <div>
        <b>{code}</b>
        {rest}
      </div>
      <div className="flex flex-wrap gap-1">
        {revert.length > 0 && <Badge variant="outline" title="Restored to pre-match values">revert: {revert.join(", ")}</Badge>}
        {kept.length > 0 && (
          <Badge variant="outline" className="border-amber-300 bg-amber-50 text-amber-800 dark:bg-amber-950 dark:text-amber-300" title="You edited these after matching — kept as-is">
            kept: {kept.join(", ")}
          </Badge>
        )}
        {revert.length === 0 && kept.length === 0 && <Badge variant="outline">link only</Badge>}
      </div>
    </li>
  );
}

export function StatementFileDeleteView({ entry, lines, preview, loading, error, deleting, onCancel, onDelete }: StatementFileDeleteViewProps) {
  const unlinks = preview?.unlinks ?? [];
  return (
    <>
      <DialogHeader>
        <DialogTitle>Delete statement file?</DialogTitle>
        <DialogDescription>Deleting removes its lines. Linked entries below are unlinked first — untouched match fields revert, your later edits are kept.</DialogDescription>
      </DialogHeader>
      <div className="bg-muted/40 rounded border p-3 text-sm">
        <div className="font-medium">{fileName(entry)}</div>
        <div className="text-muted-foreground">
          {lines} lines · {periodText(entry)}
        </div>
      </div>
      {loading && (
        <p className="text-muted-foreground flex items-center gap-2 text-sm">
          <Loader2 className="size-4 animate-spin" /> Checking linked entries…
        </p>
      )}
      {error && <p className="text-sm text-red-600">{error}</p>}
      {preview && (
        <div className="space-y-2">
          <p className="text-sm">{unlinkHeading(unlinks.length)}</p>
          <ul className="max-h-72 space-y-1 overflow-auto">
            {unlinks.map((u) => (
              <UnlinkItem key={`${u.entityType}:${u.entityId}`} u={u} />
            ))}
          </ul>
        </div>
      )}
      <DialogFooter>
        <Button variant="outline" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant="destructive" disabled={!preview || loading || !!error || deleting} onClick={onDelete}>
          {deleting && <Loader2 className="size-4 animate-spin" />}
          Delete + unlink{preview ? ` (${preview.lines} lines, ${unlinks.length} unlinks)` : ""}
        </Button>
      </DialogFooter>
    </>
  );
}
