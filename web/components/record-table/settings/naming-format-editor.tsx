"use client";
// One document type's naming format: the box, the field buttons that insert at the remembered
// caret, and the preview drawn from the table's first record.
import { useRef } from "react";

import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { previewNamingFormat } from "@/lib/documents";
import type { NamingFormatField } from "@/lib/records/kinds";
import { insertPlaceholder } from "@/lib/records/page-settings";

export interface NamingFormatEditorProps {
  documentType: string;
  format: string;
  fields: readonly NamingFormatField[];
  records: ReadonlyArray<Record<string, unknown>>;
  dateFormat: string;
  onChange: (format: string) => void;
}

export function NamingFormatEditor({ documentType, format, fields, records, dateFormat, onChange }: NamingFormatEditorProps) {
  const caret = useRef(0);
  const remember = (el: HTMLInputElement) => {
    caret.current = el.selectionStart ?? 0;
  };
  const insert = (key: string) => {
    const next = insertPlaceholder(format, caret.current, key);
    caret.current = next.caret;
    onChange(next.format);
  };

  return (
    <div className="space-y-2 pt-2" data-testid={`naming-format-${documentType}`}>
      <Input
        className="font-mono text-xs"
        aria-label={`Naming format of ${documentType}`}
        placeholder="Type format and click fields to insert them..."
        value={format}
        onChange={(e) => {
          onChange(e.target.value);
          remember(e.target);
        }}
        onClick={(e) => remember(e.currentTarget)}
        onKeyUp={(e) => remember(e.currentTarget)}
      />
      <div className="text-muted-foreground text-xs">Insert Field at Cursor:</div>
      <div className="flex flex-wrap gap-1">
        {fields.map((field) =>
          field.key === "date" ? (
            <DropdownMenu key={field.key}>
              <DropdownMenuTrigger asChild>
                <Button type="button" variant="outline" size="sm" className="h-7 text-xs">
                  {field.label}
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start">
                <DropdownMenuLabel>Insert as:</DropdownMenuLabel>
                <DropdownMenuItem onSelect={() => insert("date")}>Date Only</DropdownMenuItem>
                <DropdownMenuItem onSelect={() => insert("date:datetime")}>Date &amp; Time</DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          ) : (
            <Button key={field.key} type="button" variant="outline" size="sm" className="h-7 text-xs" onClick={() => insert(field.key)}>
              {field.label}
            </Button>
          ),
        )}
      </div>
      <div className="text-muted-foreground text-xs">Format Preview</div>
      <div className="bg-muted rounded px-2 py-1 font-mono text-xs break-all" data-testid="format-preview">
        {previewNamingFormat(format, records, dateFormat)}
      </div>
    </div>
  );
}
