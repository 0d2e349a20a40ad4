"use client";
// One field of the voucher preview with its Edit / Save / Cancel, its "Fixed" tag when it cannot
// be changed, or its "Not needed" box when the voucher does not use it.
import { useState, type KeyboardEvent } from "react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";

export interface VoucherFieldProps {
  label: string;
  value: string;
  onSave: (text: string) => void;
  editable: boolean;
  applicable?: boolean;
  // Why the field is not needed; shown struck through and once more below.
  hint?: string;
  placeholder?: string;
  emptyText: string;
  multiline?: boolean;
}

export function VoucherField({ label, value, onSave, editable, applicable = true, hint, placeholder, emptyText, multiline }: VoucherFieldProps) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(value);

  const start = () => {
    setDraft(value);
    setEditing(true);
  };
  const save = () => {
    if (draft !== value) onSave(draft);
    setEditing(false);
  };
  const cancel = () => {
    setDraft(value);
    setEditing(false);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const saves = e.key === "Enter" && (!multiline || e.ctrlKey || e.metaKey);
    if (saves) {
      e.preventDefault();
      save();
    } else if (e.key === "Escape") {
      e.preventDefault();
      cancel();
    }
  };

  if (!applicable) {
    const tip = hint ?? "Not needed for this voucher type";
    return (
      <div className="space-y-1" data-voucher-field={label}>
        <div className="flex items-center gap-2">
          <span className="text-muted-foreground text-xs font-medium">{label}</span>
          <Badge variant="outline">Not needed</Badge>
        </div>
        <div title={tip} className="text-muted-foreground rounded-md border border-dashed px-2 py-1 text-sm line-through">
          {hint ?? "Not needed"}
        </div>
        {hint ? <p className="text-muted-foreground text-xs">{hint}</p> : null}
      </div>
    );
  }

  return (
    <div className="space-y-1" data-voucher-field={label}>
      <div className="flex items-center gap-2">
        <span className="text-muted-foreground text-xs font-medium">{label}</span>
        {!editable ? <Badge variant="outline">Fixed</Badge> : null}
        {editable && !editing ? (
          <Button type="button" variant="link" size="sm" className="ml-auto h-auto p-0 text-xs" onClick={start} aria-label={`Edit ${label}`}>
            Edit
          </Button>
        ) : null}
      </div>
      {editing ? (
        <div className="space-y-1" data-voucher-edit="">
          {multiline ? (
            <Textarea aria-label={label} rows={2} autoFocus value={draft} placeholder={placeholder} onChange={(e) => setDraft(e.target.value)} onKeyDown={onKeyDown} />
          ) : (
            <Input aria-label={label} className="h-8" autoFocus value={draft} placeholder={placeholder} onChange={(e) => setDraft(e.target.value)} onKeyDown={onKeyDown} />
          )}
          <div className="flex gap-1">
            <Button type="button" size="sm" className="h-7" onClick={save}>
              Save
            </Button>
            <Button type="button" size="sm" variant="ghost" className="h-7" onClick={cancel}>
              Cancel
            </Button>
          </div>
        </div>
      ) : (
        <div className={multiline ? "text-sm whitespace-pre-wrap" : "text-sm"}>{value === "" ? <span className="text-muted-foreground">{emptyText}</span> : value}</div>
      )}
    </div>
  );
}
