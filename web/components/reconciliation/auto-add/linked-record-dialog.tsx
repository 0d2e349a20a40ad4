"use client";

// A plain look at one record and the statement line matched with it: label/value rows only.
// Takes the record detail dialog's properties, so the full dialog can stand in its place.
import { Loader2 } from "lucide-react";
import type { ReactNode } from "react";

import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { kindLabel } from "@/lib/reconciliation/status";

export interface LinkedRecordDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  record: Record<string, unknown> | null;
  statement: Record<string, unknown> | null;
  meta: { label: string; value: ReactNode }[];
  entityType?: string;
  entityId?: string;
  title?: string;
  description?: string;
  loading?: boolean;
}

const TITLE_FIELDS = ["pvNo", "depNo", "slNo", "chequeNo", "description"];
const titleOf = (r: Record<string, unknown> | null) => TITLE_FIELDS.map((f) => shown(r?.[f]).trim()).find(Boolean) ?? "Entry";
const shown = (v: unknown) => (v === null || v === undefined ? "" : typeof v === "object" ? JSON.stringify(v) : String(v));

function Fields({ rows }: { rows: [string, ReactNode][] }) {
  return (
    <dl className="grid grid-cols-[10rem_1fr] gap-x-3 gap-y-1 text-sm">
      {rows.map(([k, v]) => (
        <div key={k} className="contents">
          <dt className="text-muted-foreground">{k}</dt>
          <dd className="break-words">{v}</dd>
        </div>
      ))}
    </dl>
  );
}

export function LinkedRecordDialog({ open, onOpenChange, record, statement, meta, entityType, title, description, loading = false }: LinkedRecordDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{title ?? titleOf(record)}</DialogTitle>
          <DialogDescription>{description ?? "Entry preview"}</DialogDescription>
        </DialogHeader>
        {loading && (
          <p className="text-muted-foreground flex items-center gap-2 text-sm">
            <Loader2 className="size-4 animate-spin" /> Loading entry…
          </p>
        )}
        <Fields rows={meta.map((m) => [m.label, m.value])} />
        {statement && (
          <section className="space-y-1">
            <h3 className="text-sm font-semibold">Bank statement line</h3>
            <Fields rows={Object.entries(statement).map(([k, v]) => [k, shown(v)])} />
          </section>
        )}
        <section className="space-y-1">
          <h3 className="text-sm font-semibold">{entityType ? `${kindLabel(entityType)} entry` : "Entry"}</h3>
          {record ? <Fields rows={Object.entries(record).filter(([k]) => k !== "documents").map(([k, v]) => [k, shown(v)])} /> : !loading && <p className="text-muted-foreground text-sm">No record data available.</p>}
        </section>
      </DialogContent>
    </Dialog>
  );
}
