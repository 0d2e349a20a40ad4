"use client";

import { CalendarClock, Loader2 } from "lucide-react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { AfterRead } from "@/components/admin/settings/load-error";
import type { Clash, FieldProps } from "@/components/admin/use-edited-form";
import type { Read } from "@/components/admin/use-read";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { SALES_CASH_KEY, SETTING_LABELS } from "@/lib/admin/general-settings";

export function SalesCashCard({
  days,
  field,
  onDays,
  read,
  saving,
  canSave,
  clashes,
  onSave,
}: {
  days: string;
  field: FieldProps;
  onDays: (text: string) => void;
  read: Read;
  saving: boolean;
  /** Both values the button writes have been read. */
  canSave: boolean;
  clashes: readonly Clash[];
  onSave: () => void;
}) {
  return (
    <Card data-slot="sales-cash-card" data-writing-form="generalSettings">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <CalendarClock className="size-5" />
          Sales Cash Date Validation
        </CardTitle>
        <CardDescription>
          Configure the maximum allowed days between a sales cash date and the corresponding deposit date.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <AfterRead read={read} what="the saved settings">
          <div className="flex max-w-xs flex-col gap-2">
            <Label htmlFor="maxSalesCashDateDays">{SETTING_LABELS[SALES_CASH_KEY]}</Label>
            <Input
              id="maxSalesCashDateDays"
              {...field}
              type="number"
              min={1}
              max={365}
              placeholder="5"
              value={days}
              onChange={(e) => onDays(e.target.value)}
            />
          </div>
        </AfterRead>
        <p className="text-muted-foreground text-sm">
          Users cannot enter a sales cash date that is more than this many days before the deposit date. Default value
          is 5 days.
        </p>
        <ChangedByAnother clashes={clashes} />
        <div>
          <Button onClick={onSave} disabled={saving || !canSave}>
            {saving && <Loader2 className="animate-spin" />}
            {saving ? "Saving..." : "Save Settings"}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
