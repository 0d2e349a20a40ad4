"use client";
// A plain view of one record's fields, opened from a compliance row.
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import type { DashRecord } from "@/lib/dashboard/figures";
import { formatFieldValue } from "@/lib/format";
import { fieldLabel, recordKindInfo } from "@/lib/records/kinds";

const HIDDEN = new Set(["id", "createdAt", "updatedAt", "year"]);

export function RecordDetailView({ record, kind, onClose }: { record: DashRecord | null; kind: string; onClose: () => void }) {
  return (
    <Dialog open={record !== null} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="record-detail" className="max-h-[80vh] overflow-y-auto sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>{recordKindInfo(kind)?.tableName ?? kind} record</DialogTitle>
        </DialogHeader>
        {record && (
          <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
            {Object.entries(record)
              .filter(([k]) => !HIDDEN.has(k))
              .map(([k, v]) => (
                <div key={k} className="contents">
                  <dt className="text-muted-foreground">{fieldLabel(k)}</dt>
                  <dd className="break-words">{formatFieldValue(v, k)}</dd>
                </div>
              ))}
          </dl>
        )}
      </DialogContent>
    </Dialog>
  );
}
