"use client";

import { Loader2 } from "lucide-react";

import { DateFormatCard } from "@/components/admin/settings/date-format-card";
import { SalesCashCard } from "@/components/admin/settings/sales-cash-card";
import { ApplicationUpdatesSlot, BackupSettingsSlot, useBackupCard } from "@/components/admin/settings/slots";
import { TallySettingsCard } from "@/components/admin/settings/tally-settings-card";
import { useGeneralSettings } from "@/components/admin/settings/use-general-settings";
import { ViewDensityCard } from "@/components/admin/settings/view-density-card";

export function SettingsPage() {
  const g = useGeneralSettings();
  // The backup card's loads start now, beside the page's own.
  const backup = useBackupCard();
  if (g.loading) {
    return (
      <div data-slot="page-loading" className="flex h-64 items-center justify-center">
        <Loader2 className="text-muted-foreground size-6 animate-spin" />
      </div>
    );
  }
  return (
    <div data-slot="settings-page" className="flex max-w-4xl flex-col gap-6 p-6">
      <h1 className="text-2xl font-semibold">App Settings</h1>
      <SalesCashCard
        days={g.days}
        field={g.daysField}
        onDays={g.setDays}
        read={g.daysRead}
        saving={g.saving}
        canSave={g.ready}
        clashes={g.daysClashes}
        onSave={() => void g.save()}
      />
      <BackupSettingsSlot backup={backup} />
      <ViewDensityCard />
      <DateFormatCard value={g.dateFormat} field={g.formatField} onChange={g.setDateFormat} read={g.formatRead} clashes={g.formatClashes} />
      <TallySettingsCard />
      <ApplicationUpdatesSlot />
    </div>
  );
}
