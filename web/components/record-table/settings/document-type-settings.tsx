"use client";
// "DOCUMENT TYPE SETTINGS": which types the kind's records take, whether they are mandatory,
// and each type's naming format (one expanded at a time).
import { ChevronDown, ChevronRight, Lock } from "lucide-react";

import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";
import { documentTypeLabel, documentTypesOf, namingFormatFieldsOf, type RecordKind } from "@/lib/records/kinds";
import { isStoredType, type PageSettingsState } from "@/lib/records/page-settings";

import { NamingFormatEditor } from "./naming-format-editor";

export const STORED_TYPE_REASON = "Saved on the server; it cannot be removed here.";

export interface DocumentTypeSettingsProps {
  kind: RecordKind;
  state: PageSettingsState;
  records: ReadonlyArray<Record<string, unknown>>;
  dateFormat: string;
  expanded: string | null;
  onExpand: (type: string | null) => void;
  onToggleType: (type: string, on: boolean) => void;
  onMandatory: (on: boolean) => void;
  onFormat: (type: string, format: string) => void;
}

export function DocumentTypeSettings(props: DocumentTypeSettingsProps) {
  const { kind, state, expanded } = props;
  const types = documentTypesOf(kind) ?? [];
  const fields = namingFormatFieldsOf(kind) ?? [];
  return (
    <section className="space-y-3">
      <h3 className="text-muted-foreground text-xs font-semibold tracking-wide">DOCUMENT TYPE SETTINGS</h3>
      <div className="space-y-2">
        <div className="text-sm font-medium">Document Types</div>
        <div className="grid grid-cols-2 gap-2">
          {types.map((type) => {
            const stored = isStoredType(state, type);
            const id = `doc-type-${type.replace(/\W/g, "-")}`;
            return (
              <div key={type} className="flex items-center gap-2" title={stored ? STORED_TYPE_REASON : undefined}>
                <Checkbox
                  id={id}
                  checked={state.documentTypes.includes(type)}
                  disabled={stored}
                  onCheckedChange={(v) => props.onToggleType(type, v === true)}
                />
                <Label htmlFor={id} className="text-sm font-normal">
                  {documentTypeLabel(type)}
                </Label>
                {stored && <Lock className="text-muted-foreground size-3" aria-label={STORED_TYPE_REASON} />}
              </div>
            );
          })}
        </div>
        {state.storedTypes.some((t) => types.includes(t)) && (
          <p className="text-muted-foreground text-xs" data-testid="stored-type-reason">
            <Lock className="mr-1 inline size-3" />
            {STORED_TYPE_REASON}
          </p>
        )}
      </div>
      {state.documentTypes.length > 0 && (
        <>
          <div className="flex items-start gap-2">
            <Checkbox id="docs-mandatory" checked={state.allMandatory} onCheckedChange={(v) => props.onMandatory(v === true)} />
            <div>
              <Label htmlFor="docs-mandatory" className="text-sm">
                All selected documents are mandatory
              </Label>
              <p className="text-muted-foreground text-xs">Require users to upload these documents before completing the record.</p>
            </div>
          </div>
          <div className="space-y-1">
            <div className="text-sm font-medium">Naming Formats</div>
            {state.documentTypes.map((type) => {
              const open = expanded === type;
              return (
                <div key={type} className="rounded border px-2 py-1">
                  <button
                    type="button"
                    className="flex w-full items-center justify-between text-left text-sm"
                    aria-expanded={open}
                    onClick={() => props.onExpand(open ? null : type)}
                  >
                    <span>{documentTypeLabel(type)}</span>
                    <span className="text-muted-foreground flex items-center gap-1 font-mono text-xs">
                      {state.namingFormats[type] || ""}
                      {open ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
                    </span>
                  </button>
                  {open && (
                    <NamingFormatEditor
                      documentType={type}
                      format={state.namingFormats[type] ?? ""}
                      fields={fields}
                      records={props.records}
                      dateFormat={props.dateFormat}
                      onChange={(f) => props.onFormat(type, f)}
                    />
                  )}
                </div>
              );
            })}
          </div>
        </>
      )}
    </section>
  );
}
