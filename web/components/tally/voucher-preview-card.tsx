"use client";
// The voucher as it will stand in Tally: its header, party, date, numbers, lines and narration,
// with the fields this flag lets the user change.
import { cn } from "@/lib/utils";
import { formatNumber } from "@/lib/format";
import type { TallyVoucherPreview } from "@/lib/server-api";
import { partyLine, voucherBadge, voucherTotals, type LineEdit, type VoucherEdits } from "@/lib/tally";

import { VoucherField } from "./voucher-field";
import { VoucherLines } from "./voucher-lines";

const RECO_HINT_REFERENCE = "Reconciliation only updates the bank date — the reference stays as posted";
const RECO_HINT_NARRATION = "Reconciliation only updates the bank date — the narration stays as posted";

export interface VoucherPreviewCardProps {
  preview: TallyVoucherPreview;
  edits: VoucherEdits;
  onEditsChange: (edits: VoucherEdits) => void;
}

export function VoucherPreviewCard({ preview, edits, onEditsChange }: VoucherPreviewCardProps) {
  const flag = String(preview.flagKind);
  const entryFlag = flag === "BANK_ENTRY" || flag === "PDC_ENTRY";
  const reco = flag === "BANK_RECO";
  const receipt = (preview.voucherType ?? "").toLowerCase().includes("receipt");
  const totals = voucherTotals(preview.lines, edits.lines);
  const party = partyLine(preview.lines);
  const set = (patch: Partial<VoucherEdits>) => onEditsChange({ ...edits, ...patch });
  const setLine = (edit: LineEdit) => set({ lines: edits.lines.map((l) => (l.index === edit.index ? edit : l)) });

  return (
    <div className="space-y-4 rounded-lg border p-4" data-testid="voucher-preview-card">
      <div className="flex items-center gap-3">
        <div className="bg-primary text-primary-foreground flex size-11 shrink-0 items-center justify-center rounded-full text-xs font-bold">
          {voucherBadge(preview.voucherType)}
        </div>
        <div className="min-w-0 flex-1">
          <div className="text-muted-foreground text-xs">Tally voucher preview</div>
          <div className="truncate font-medium">
            {preview.voucherType || "Voucher"}
            {preview.voucherNumber ? ` · No. ${preview.voucherNumber}` : " · number assigned by Tally"}
          </div>
        </div>
        <span
          data-testid="voucher-balance"
          className={cn(
            "rounded-full px-2 py-0.5 text-xs font-medium",
            totals.balanced ? "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300" : "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300",
          )}
        >
          {totals.balanced ? "Balanced" : `Difference ${formatNumber(totals.difference)}`}
        </span>
      </div>

      <div className="flex items-baseline gap-2 text-sm">
        <span className="text-muted-foreground text-xs font-medium">Party A/c</span>
        <span className="font-medium">{party ? party.ledger : "Reconciliation only"}</span>
        <span className="text-muted-foreground text-xs">{party ? (party.side === "Debit" ? "Dr" : "Cr") : "--"}</span>
      </div>

      <div className="grid gap-3 sm:grid-cols-3">
        <VoucherField label="Date (YYYYMMDD)" value={edits.date} editable={entryFlag} emptyText="—" onSave={(date) => set({ date })} />
        <VoucherField
          label="Voucher no."
          value={edits.voucherNumber}
          editable={!reco}
          placeholder="Assigned by Tally"
          emptyText="Assigned by Tally"
          onSave={(voucherNumber) => set({ voucherNumber })}
        />
        <VoucherField
          label="Reference no."
          value={edits.reference}
          applicable={!reco}
          hint={reco ? RECO_HINT_REFERENCE : undefined}
          editable={receipt ? flag === "BANK_ENTRY" : !reco}
          placeholder="PV / deal reference"
          emptyText="—"
          onSave={(reference) => set({ reference })}
        />
      </div>

      <VoucherLines lines={preview.lines} edits={edits.lines} totals={totals} onLineChange={setLine} />

      <VoucherField
        label="Narration"
        value={edits.narration}
        applicable={entryFlag}
        hint={entryFlag ? undefined : RECO_HINT_NARRATION}
        editable={entryFlag}
        multiline
        placeholder="No narration"
        emptyText="No narration"
        onSave={(narration) => set({ narration })}
      />
    </div>
  );
}
