"use client";

import { Info, Loader2 } from "lucide-react";
import type { ReactNode } from "react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import type { FieldProps } from "@/components/admin/use-edited-form";
import { LoadError, ReadPending } from "@/components/admin/settings/load-error";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { UnansweredNote } from "@/components/ui/unanswered-note";
import {
  CHECK_FIELDS,
  CONDITIONS,
  DATE_FIELDS,
  REMINDER_TABLES,
  REPEAT_PATTERNS,
  ROLES,
  TARGET_TYPES,
  toggled,
  WEEK_DAYS,
  withTable,
  withTargetType,
  type ReminderForm,
} from "@/lib/admin/reminders";

import type { Reminders } from "./use-reminders";

const DIALOG_HEIGHT = { maxHeight: "calc(85vh / var(--app-zoom, 1))" };
const capital = (s: string) => s[0].toUpperCase() + s.slice(1);

function Field({ label, htmlFor, children, info }: { label: string; htmlFor?: string; children: ReactNode; info?: ReactNode }) {
  return (
    <div className="space-y-1.5">
      <Label htmlFor={htmlFor} className="flex items-center gap-1">
        {label}
        {info && (
          <Tooltip>
            <TooltipTrigger asChild>
              <Info className="text-muted-foreground size-3.5" />
            </TooltipTrigger>
            <TooltipContent className="max-w-xs">{info}</TooltipContent>
          </Tooltip>
        )}
      </Label>
      {children}
    </div>
  );
}

function Choice({ id, field, value, options, onChange }: { id: string; field: FieldProps; value: string; options: readonly (readonly string[])[]; onChange: (v: string) => void }) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger id={id} className="w-full" {...field}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {options.map((o) => (
          <SelectItem key={o[0]} value={o[0]}>
            {o[1]}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

export function ReminderEditor({ r }: { r: Reminders }) {
  const f = r.form;
  const field = r.field;
  const set = (patch: Partial<ReminderForm>) => r.setForm((old) => ({ ...old, ...patch }));
  const noEntry = f.conditionType === "NO_ENTRY_TODAY";
  const checkable = CHECK_FIELDS[f.tableId] ?? [];

  return (
    <Dialog open={r.editorOpen} onOpenChange={r.setEditorOpen}>
      <DialogContent data-slot="reminder-editor" data-writing-form="reminders" style={DIALOG_HEIGHT} className="overflow-y-auto sm:max-w-xl">
        <DialogHeader>
          <DialogTitle>{r.editingId !== null ? "Edit Reminder Rule" : "New Reminder Rule"}</DialogTitle>
          <DialogDescription>Configure when and how this reminder should fire.</DialogDescription>
        </DialogHeader>
        <div className="space-y-4">
          <Field label="Rule Name" htmlFor="reminder-name">
            <Input id="reminder-name" {...field("name")} placeholder="e.g. Daily Deposit Entry" value={f.name} onChange={(e) => set({ name: e.target.value })} />
          </Field>
          <Field label="Target Table" htmlFor="reminder-table">
            <Choice id="reminder-table" field={field("tableId")} value={f.tableId} options={REMINDER_TABLES} onChange={(v) => r.setForm((old) => withTable(old, v))} />
          </Field>
          <Field label="Notify" htmlFor="reminder-target">
            <Choice id="reminder-target" field={field("targetType")} value={f.targetType} options={TARGET_TYPES} onChange={(v) => r.setForm((old) => withTargetType(old, v))} />
            <p className="text-muted-foreground text-xs">{TARGET_TYPES.find((t) => t[0] === f.targetType)?.[2]}</p>
          </Field>
          {f.targetType === "ROLES" && (
            <Field label="Roles">
              <div className="flex gap-2">
                {ROLES.map(([value, label]) => (
                  <Button key={value} type="button" size="sm" variant={f.targetIds.includes(value) ? "default" : "outline"} onClick={() => set({ targetIds: toggled(f.targetIds, value) })}>
                    {label}
                  </Button>
                ))}
              </div>
            </Field>
          )}
          {f.targetType === "USERS" && (
            <Field label="Users">
              <div className="max-h-40 space-y-1 overflow-y-auto rounded-md border p-2">
                {r.usersRead === "failed" ? (
                  <LoadError what="the users" message="The list of users could not be read." onRetry={r.retryUsers} />
                ) : r.usersRead !== "read" ? (
                  <ReadPending text="Loading users…" />
                ) : r.users.length === 0 ? (
                  <p className="text-muted-foreground text-sm">No active users found.</p>
                ) : (
                  r.users.map((u) => (
                    <label key={String(u.id)} className="flex items-center gap-2 text-sm">
                      <Checkbox {...field("targetIds")} checked={f.targetIds.some((x) => String(x) === String(u.id))} onCheckedChange={() => set({ targetIds: toggled(f.targetIds, u.id) })} />
                      <span className="flex-1">{u.name}</span>
                      <span className="text-muted-foreground text-xs">{u.role}</span>
                    </label>
                  ))
                )}
              </div>
            </Field>
          )}
          <Field label="Repeat Pattern" htmlFor="reminder-pattern">
            <Choice id="reminder-pattern" field={field("repeatPattern")} value={f.repeatPattern} options={REPEAT_PATTERNS} onChange={(v) => set({ repeatPattern: v })} />
          </Field>
          {f.repeatPattern === "weekly" && (
            <Field label="Repeat Days">
              <div className="flex flex-wrap gap-1.5">
                {WEEK_DAYS.map((d) => (
                  <Badge key={d} role="button" variant={f.repeatDays.includes(d) ? "default" : "outline"} className="cursor-pointer" onClick={() => set({ repeatDays: toggled(f.repeatDays, d) })}>
                    {capital(d)}
                  </Badge>
                ))}
              </div>
            </Field>
          )}
          {f.repeatPattern === "custom" && (
            <Field label="Interval (days)" htmlFor="reminder-interval">
              <Input id="reminder-interval" {...field("customIntervalDays")} type="number" min={1} value={f.customIntervalDays} onChange={(e) => set({ customIntervalDays: e.target.value })} />
            </Field>
          )}
          <div className="grid grid-cols-2 gap-3">
            <Field label="Trigger Time" htmlFor="reminder-time">
              <Input id="reminder-time" {...field("triggerTime")} type="time" value={f.triggerTime} onChange={(e) => set({ triggerTime: e.target.value })} />
            </Field>
            <Field label="Check Window (min)" htmlFor="reminder-window">
              <Input id="reminder-window" {...field("checkWindowMinutes")} type="number" min={1} max={1440} value={f.checkWindowMinutes} onChange={(e) => set({ checkWindowMinutes: e.target.value })} />
              <p className="text-muted-foreground text-xs">Minutes before trigger time to start checking</p>
            </Field>
          </div>
          <Field label="Condition" htmlFor="reminder-condition">
            <Choice id="reminder-condition" field={field("conditionType")} value={f.conditionType} options={CONDITIONS} onChange={(v) => set({ conditionType: v })} />
          </Field>
          <Field
            label="Date Field"
            htmlFor="reminder-date-field"
            info={
              <>
                <p className="font-semibold">How Date Field works:</p>
                <p>
                  {noEntry
                    ? "Checks if any entries exist where this date field matches today's date. If no entries are found, the reminder fires."
                    : "Filters records within the lookback period using this date field, then checks if the selected fields below are incomplete (NULL)."}
                </p>
              </>
            }
          >
            <Choice id="reminder-date-field" field={field("dateField")} value={f.dateField} options={DATE_FIELDS[f.tableId] ?? []} onChange={(v) => set({ dateField: v })} />
            <p className="text-muted-foreground text-xs">{noEntry ? "Reminder fires when no records have this date set to today." : "Only checks records within the lookback window using this date."}</p>
          </Field>
          {!noEntry && (
            <>
              <Field
                label="Fields to Check"
                info={
                  <>
                    <p className="font-semibold">How Fields to Check works:</p>
                    <p>Select one or more fields. The reminder fires if ANY of the selected fields are empty (NULL) in records within the lookback period. Click a field to toggle it on/off.</p>
                  </>
                }
              >
                {checkable.length === 0 ? (
                  <p className="text-muted-foreground text-sm">No fields available for this table.</p>
                ) : (
                  <div className="flex flex-wrap gap-1.5">
                    {checkable.map(([value, label]) => (
                      <Badge key={value} role="button" variant={f.fields.includes(value) ? "default" : "outline"} className="cursor-pointer" onClick={() => set({ fields: toggled(f.fields, value) })}>
                        {label}
                      </Badge>
                    ))}
                  </div>
                )}
                {f.fields.length === 0 && <p className="text-xs text-amber-600">Select at least one field to check.</p>}
              </Field>
              <Field label="Lookback (days)" htmlFor="reminder-lookback">
                <Input id="reminder-lookback" {...field("lookbackDays")} type="number" min={1} value={f.lookbackDays} onChange={(e) => set({ lookbackDays: e.target.value })} />
                <p className="text-muted-foreground text-xs">How far back to check for incomplete records.</p>
              </Field>
            </>
          )}
          <Field label="Reminder Message" htmlFor="reminder-message">
            <Textarea id="reminder-message" {...field("message")} rows={2} placeholder="e.g. Please complete today's bank daily deposit entries." value={f.message} onChange={(e) => set({ message: e.target.value })} />
          </Field>
          <label className="flex items-center gap-2 text-sm">
            <Checkbox {...field("isActive")} checked={f.isActive} onCheckedChange={(v) => set({ isActive: v === true })} />
            Active
          </label>
        </div>
        <ChangedByAnother clashes={r.clashes} />
        {r.unanswered && r.editingId === null && <UnansweredNote />}
        <DialogFooter>
          <Button variant="outline" onClick={() => r.setEditorOpen(false)}>
            Cancel
          </Button>
          <Button disabled={r.saving || (r.unanswered !== null && r.editingId === null)} onClick={() => void r.save()}>
            {r.saving && <Loader2 className="animate-spin" />}
            {r.editingId !== null ? "Save Changes" : "Create Reminder"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
