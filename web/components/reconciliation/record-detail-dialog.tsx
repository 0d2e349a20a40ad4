"use client";
// One record and, when given, the statement line matched with it; its documents open in the viewer.
import { Loader2 } from "lucide-react";
import { useState, type ReactNode } from "react";

import { AttachmentChip } from "@/components/documents/attachment-chip";
import { DocumentViewer } from "@/components/documents/document-viewer";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { toAttachmentRefs } from "@/lib/documents/attachment-refs";
import { fieldRows, recordTitle, RECORD_ORDER, STATEMENT_ORDER, type FieldRow } from "@/lib/reconciliation/record-fields";
import { kindLabel } from "@/lib/reconciliation/status";

export interface MetaRow {
  label: string;
  value: ReactNode;
}

export interface RecordDetailDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  record: Record<string, unknown> | null;
  statement?: Record<string, unknown> | null;
  meta?: MetaRow[];
  entityType?: string;
  entityId?: string | number | null;
  title?: string;
  description?: string;
  loading?: boolean;
  children?: ReactNode;
}

function Rows({ rows }: { rows: (FieldRow | MetaRow)[] }) {
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
      {rows.map((r, i) => (
        <div key={`${r.label}-${i}`} className="contents">
          <dt className="text-muted-foreground">{r.label}</dt>
          <dd className="break-words">{r.value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="space-y-1.5">
      <h3 className="text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}

export function RecordDetailDialog(props: RecordDetailDialogProps) {
  const { open, onOpenChange, record, statement, meta = [], entityType, entityId, loading = false, children } = props;
  const [viewAt, setViewAt] = useState<number | null>(null);
  const docs = record ? toAttachmentRefs(record.documents) : [];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-slot="record-detail" className="max-h-[85vh] overflow-y-auto sm:max-w-xl">
        <DialogHeader>
          <DialogTitle>{recordTitle(record, props.title)}</DialogTitle>
          <DialogDescription>{props.description || "Entry preview"}</DialogDescription>
        </DialogHeader>
        {loading && (
          <p className="text-muted-foreground flex items-center text-sm">
            <Loader2 className="size-4 animate-spin" /> Loading entry…
          </p>
        )}
        {meta.length > 0 && <Rows rows={meta} />}
        {children}
        {statement && (
          <Section title="Bank statement line">
            <Rows rows={fieldRows(statement, STATEMENT_ORDER)} />
          </Section>
        )}
        <Section title={entityType ? `${kindLabel(entityType)} entry` : "Entry"}>
          {record ? <Rows rows={fieldRows(record, RECORD_ORDER)} /> : !loading && <p className="text-muted-foreground text-sm">No record data available.</p>}
        </Section>
        {record && (
          <Section title={`Documents (${docs.length})`}>
            {docs.length === 0 ? (
              <p className="text-muted-foreground text-sm">No documents attached.</p>
            ) : (
              <div className="flex flex-wrap gap-2">
                {docs.map((d, i) => (
                  <AttachmentChip key={d.path} file={d} size="md" as="button" onClick={() => setViewAt(i)} />
                ))}
              </div>
            )}
          </Section>
        )}
        {viewAt !== null && (
          <DocumentViewer
            files={docs.map((d) => ({ path: d.path, type: d.type }))}
            initialIndex={viewAt}
            open
            onOpenChange={(o) => !o && setViewAt(null)}
            entityType={entityType}
            entityId={entityId ?? null}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
