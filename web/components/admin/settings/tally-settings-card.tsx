"use client";

import { Calculator, Loader2, PlugZap, RefreshCw, Save } from "lucide-react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { AfterRead } from "@/components/admin/settings/load-error";
import { NumberBox } from "@/components/admin/settings/number-box";
import { TallyBankRows } from "@/components/admin/settings/tally-bank-rows";
import { useTallySettings } from "@/components/admin/settings/use-tally-settings";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { RECON_WRITE_MODES, TALLY_FIELD_LABELS, type TallyForm, type TallyTexts } from "@/lib/admin/tally-settings";
import type { TallySyncStatus } from "@/lib/server-api";

type TextField = "baseUrl" | "companyName" | "bankLedger" | "pdcLedger" | "cashLedger" | "ttChargeLedger" | "salaryChargeLedger";
type NumberField = "ttChargeAmount" | "salaryChargeAmount" | "requestTimeoutMs";

const BOXES: Array<[TextField | NumberField, string?]> = [
  ["baseUrl", "http://127.0.0.1:9000"],
  ["companyName"],
  ["bankLedger"],
  ["pdcLedger"],
  ["cashLedger", "Cash In Hand"],
  ["ttChargeLedger"],
  ["ttChargeAmount"],
  ["salaryChargeLedger"],
  ["salaryChargeAmount"],
];
const LISTS: Array<[keyof TallyTexts, string?]> = [["paymentGroups"], ["receiptGroups"], ["extraLedgers", "SUSPENSE ACCOUNT"]];
const isNumberField = (f: string): f is NumberField => f === "ttChargeAmount" || f === "salaryChargeAmount" || f === "requestTimeoutMs";
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function SyncStatusBox({ sync }: { sync: TallySyncStatus }) {
  return (
    <div data-slot="tally-sync-status" className="bg-muted/40 rounded-md border p-3 text-sm">
      <p>
        {sync.ledgerCount ?? 0} ledgers synced · {sync.paymentCount ?? 0} payment · {sync.receiptCount ?? 0} receipt ·{" "}
        {sync.otherCount ?? 0} other
      </p>
      <p className="text-muted-foreground">
        Last sync: {sync.finishedAt ?? "never"}
        {sync.status ? ` (${sync.status})` : ""}
        {sync.error ? ` — ${sync.error}` : ""}
      </p>
    </div>
  );
}

export function TallySettingsCard() {
  const t = useTallySettings();
  const s = t.settings;
  return (
    <Card data-slot="tally-settings-card" data-writing-form="tallySettings">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Calculator className="size-5" />
          Tally ERP 9 posting
        </CardTitle>
        <CardDescription>
          Post PDC entries, bank entries and reconciliation marks straight into Tally. Ledger names are synced from Tally
          and offered as suggestions. A payment marked CASH posts a cash-withdrawal contra: Cash Dr, Bank Cr.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <AfterRead read={t.read} what="the Tally settings" loading="Loading Tally settings…">
          {s && <TallyFields t={t} s={s} />}
        </AfterRead>
      </CardContent>
    </Card>
  );
}

function TallyFields({ t, s }: { t: ReturnType<typeof useTallySettings>; s: TallyForm }) {
  return (
    <>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox {...t.field("enabled")} checked={s.enabled === true} onCheckedChange={(v) => t.edit({ enabled: v === true })} />
        {TALLY_FIELD_LABELS.enabled}
      </label>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        {BOXES.map(([field, placeholder]) => (
          <div key={field} className="flex flex-col gap-1.5">
            <Label htmlFor={`tally-${field}`}>{TALLY_FIELD_LABELS[field]}</Label>
            {isNumberField(field) ? (
              <NumberBox id={`tally-${field}`} field={t.field(field)} value={num(s[field])} onValue={(n) => t.edit({ [field]: n })} />
            ) : (
              <Input
                id={`tally-${field}`}
                {...t.field(field)}
                placeholder={placeholder}
                value={typeof s[field] === "string" ? (s[field] as string) : ""}
                onChange={(e) => t.edit({ [field]: e.target.value })}
              />
            )}
          </div>
        ))}
      </div>
      {LISTS.map(([field, placeholder]) => (
        <div key={field} className="flex flex-col gap-1.5">
          <Label htmlFor={`tally-${field}`}>{TALLY_FIELD_LABELS[field]}</Label>
          <Input
            id={`tally-${field}`}
            {...t.field(field)}
            placeholder={placeholder}
            value={s[field]}
            onChange={(e) => t.edit({ [field]: e.target.value })}
          />
        </div>
      ))}
      <TallyBankRows field={t.field("bankNames")} rows={s.bankNames} onRows={(rows) => t.edit({ bankNames: rows })} />
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="tally-reconWriteMode">{TALLY_FIELD_LABELS.reconWriteMode}</Label>
          <select
            id="tally-reconWriteMode"
            {...t.field("reconWriteMode")}
            className="border-input bg-background h-9 rounded-md border px-3 text-sm"
            value={typeof s.reconWriteMode === "string" ? s.reconWriteMode : "off"}
            onChange={(e) => t.edit({ reconWriteMode: e.target.value })}
          >
            {RECON_WRITE_MODES.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="tally-requestTimeoutMs">Request timeout (ms)</Label>
          <NumberBox id="tally-requestTimeoutMs" field={t.field("requestTimeoutMs")} value={num(s.requestTimeoutMs)} onValue={(n) => t.edit({ requestTimeoutMs: n })} />
        </div>
      </div>
      <label className="flex items-center gap-2 text-sm">
        <Checkbox
          {...t.field("emitBankAllocations")}
          checked={s.emitBankAllocations === true}
          onCheckedChange={(v) => t.edit({ emitBankAllocations: v === true })}
        />
        {TALLY_FIELD_LABELS.emitBankAllocations}
      </label>
      <ChangedByAnother clashes={t.clashes} />
      <div className="flex flex-wrap gap-2">
        <Button onClick={() => void t.save()} disabled={t.saving}>
          {t.saving ? <Loader2 className="animate-spin" /> : <Save />}
          Save Tally settings
        </Button>
        <Button variant="outline" onClick={() => void t.test()} disabled={t.testing}>
          {t.testing ? <Loader2 className="animate-spin" /> : <PlugZap />}
          Test connection
        </Button>
        <Button variant="outline" onClick={() => void t.startSync()} disabled={t.syncing}>
          {t.syncing ? <Loader2 className="animate-spin" /> : <RefreshCw />}
          Sync ledgers
        </Button>
      </div>
      {t.sync && <SyncStatusBox sync={t.sync} />}
    </>
  );
}
