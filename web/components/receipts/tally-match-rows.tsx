// The rows of the Tally match review: a matched receipt with its evidence and voucher, the
// tables of receipts not found or skipped, and the summary tiles.
import { Checkbox } from "@/components/ui/checkbox";
import { showMatchDate, type MatchMiss, type MatchRow } from "@/lib/tally";
import { cn } from "@/lib/utils";

import { ChangesCell, ReceiptCell, Warnings, amountText, orDash } from "./tally-match-cells";

const TIERS: Record<string, [string, string]> = {
  CHEQUE: ["Cheque", "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300"],
  REFERENCE: ["Reference", "bg-blue-100 text-blue-800 dark:bg-blue-900/40 dark:text-blue-300"],
  AMOUNT_DATE: ["Amount + date", "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300"],
};

export function MatchedRow({ m, checked, onToggle }: { m: MatchRow; checked: boolean; onToggle(): void }) {
  const r = m.receipt;
  const e = m.evidence ?? {};
  const v = m.voucher ?? {};
  const [tierLabel, tierClass] = TIERS[m.tier] ?? [String(m.tier), "bg-muted"];
  const name = r.slNo !== null && r.slNo !== undefined && r.slNo !== "" ? String(r.slNo) : String(r.id);
  return (
    <tr className={cn("border-t align-top", checked && "bg-primary/5")} data-receipt-id={String(r.id)}>
      <td className="p-2">
        <Checkbox aria-label={`Select receipt ${name}`} checked={checked} onCheckedChange={onToggle} />
      </td>
      <td className="p-2">
        <ReceiptCell r={r} />
      </td>
      <td className="p-2">
        <div className="space-y-0.5">
          <span className={cn("inline-block rounded px-1.5 py-0.5 text-[10px] font-medium", tierClass)}>{tierLabel}</span>
          <div>Narration cheque {orDash(e.narrationChequeNo)}</div>
          <div>Bills {orDash(e.billNos)}</div>
          {e.effectiveChequeNo && e.effectiveChequeNo !== e.narrationChequeNo && <div>Effective cheque {e.effectiveChequeNo}</div>}
          {e.narrationSnippet ? (
            <div className="text-muted-foreground line-clamp-3" title={e.narrationSnippet}>
              “{e.narrationSnippet}”
            </div>
          ) : (
            <div className="text-muted-foreground">No narration available.</div>
          )}
        </div>
      </td>
      <td className="p-2">
        <div className="space-y-0.5">
          <div className="font-medium">
            {orDash(v.voucherType)} {orDash(v.voucherNumber)}
          </div>
          <div>{showMatchDate(v.voucherDate)}</div>
          <div>Party {orDash(v.party)}</div>
          {v.reference && <div>Reference {v.reference}</div>}
          <div>Bank {orDash(v.bank)}</div>
          <div>Master ID {orDash(v.tallyMasterId)}</div>
          <div>Bankers date {showMatchDate(v.bankersDate)}</div>
          <div className="tabular-nums">{amountText(v.amount)}</div>
        </div>
      </td>
      <td className="p-2">
        <ChangesCell changes={m.changes} />
      </td>
      <td className="p-2">
        <Warnings list={m.warnings} />
      </td>
    </tr>
  );
}

export function MissTable({ rows, withWarnings }: { rows: MatchMiss[]; withWarnings: boolean }) {
  return (
    <table className="w-full text-xs">
      <thead className="bg-background sticky top-0">
        <tr className="text-left">
          <th className="p-2">Receipt</th>
          <th className="p-2">Reason</th>
          {withWarnings && <th className="p-2">Warnings</th>}
        </tr>
      </thead>
      <tbody>
        {rows.map((m) => (
          <tr key={String(m.receipt.id)} className="border-t align-top">
            <td className="p-2">
              <ReceiptCell r={m.receipt} />
            </td>
            <td className="p-2">{orDash(m.reason)}</td>
            {withWarnings && (
              <td className="p-2">
                <Warnings list={m.warnings} />
              </td>
            )}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function MatchTile({ label, value, detail }: { label: string; value: number; detail: string }) {
  return (
    <div className="rounded-md border p-3" data-slot="match-tile" data-tile={label}>
      <div className="text-muted-foreground text-xs">{label}</div>
      <div className="text-2xl font-semibold tabular-nums">{value}</div>
      <div className="text-muted-foreground text-xs">{detail}</div>
    </div>
  );
}
