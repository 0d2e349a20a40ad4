"use client";

import { CalendarDays } from "lucide-react";
import { toast } from "sonner";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { AfterRead } from "@/components/admin/settings/load-error";
import type { Clash, FieldProps } from "@/components/admin/use-edited-form";
import type { Read } from "@/components/admin/use-read";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { DATE_FORMAT_KEY, SETTING_LABELS } from "@/lib/admin/general-settings";
import { DATE_FORMAT_OPTIONS, DEFAULT_DATE_FORMAT } from "@/lib/format";

// Choosing only changes the page; "Save Settings" stores it.
export function DateFormatCard({
  value,
  field,
  onChange,
  read,
  clashes,
}: {
  value: string;
  field: FieldProps;
  onChange: (pattern: string) => void;
  read: Read;
  clashes: readonly Clash[];
}) {
  return (
    <Card data-slot="date-format-card" data-writing-form="generalSettings">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <CalendarDays className="size-5" />
          Global Date Format
        </CardTitle>
        <CardDescription>Configure the default date format used across naming formats and date previews.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <AfterRead read={read} what="the saved date format">
          <Label htmlFor="dateFormat">{SETTING_LABELS[DATE_FORMAT_KEY]}</Label>
          <Select
            value={value}
            onValueChange={(v) => {
              onChange(v);
              toast.success(`Date format updated to ${v}`);
            }}
          >
            <SelectTrigger id="dateFormat" className="w-56" {...field}>
              <SelectValue placeholder="Select date format" />
            </SelectTrigger>
            <SelectContent>
              {DATE_FORMAT_OPTIONS.map((o) => (
                <SelectItem key={o.value} value={o.value}>
                  {o.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </AfterRead>
        <ChangedByAnother clashes={clashes} />
        <p className="text-muted-foreground text-sm">
          This format is used for date fields in naming formats. Default is {DEFAULT_DATE_FORMAT}.
        </p>
      </CardContent>
    </Card>
  );
}
