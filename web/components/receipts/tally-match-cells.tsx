// The cells of the Tally match review: a receipt, the field changes a match makes, warnings.
import { AlertTriangle } from "lucide-react";

import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { formatCurrency } from "@/lib/format";
import { showMatchDate, typeLabel, type MatchChange, type MatchReceiptSummary } from "@/lib/tally";

const DASH = "\u2014";
export const orDash = (v: unknown) => (v === null || v === undefined || String(v).trim() === "" ? DASH : String(v));
export const amountText = (v: unknown) => (typeof v === "number" ? formatCurrency(v) : DASH);

const FIELD_LABELS: Record<string, string> = {
  party: "Party",
  chequeNo: "Cheque no.",
  chequeDate: "Cheque date",
  ref: "Reference",
  billNo: "Bill no.",
  paymentType: "Payment type",
  bankEntry: "Bank entry",
};

function changeValue(field: string, v: unknown): string {
  if (v === null || v === undefined || (typeof v === "string" && v.trim() === "")) return DASH;
  if (typeof v === "object") return JSON.stringify(v);
  if (field === "chequeDate") return showMatchDate(v);
  if (field === "paymentType" && v === "CHEQUE") return "Cheque";
  return String(v);
}

export function Warnings({ list }: { list?: string[] }) {
  if (!list || list.length === 0) return <span>{DASH}</span>;
  const label = `${list.length} ${list.length === 1 ? "warning" : "warnings"}`;
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button type="button" aria-label={label} className="inline-flex items-center gap-1 rounded bg-amber-100 px-1.5 py-0.5 text-xs text-amber-800">
          <AlertTriangle className="size-3" />
          {list.length}
        </button>
      </TooltipTrigger>
      <TooltipContent>
        <ul className="list-disc pl-4">
          {list.map((w, i) => (
            <li key={i}>{w}</li>
          ))}
        </ul>
      </TooltipContent>
    </Tooltip>
  );
}

export function ReceiptCell({ r }: { r: MatchReceiptSummary }) {
  const rec = r.receipt ?? {};
  const bankRef = rec.bankRef ? String(rec.bankRef) : "";
  return (
    <div className="space-y-0.5">
      <div className="font-medium">Receipt {r.slNo !== null && r.slNo !== undefined && r.slNo !== "" ? `#${r.slNo}` : String(r.id)}</div>
      <div className="text-muted-foreground">Realized {showMatchDate(r.realizationDate)}</div>
      <div>
        {typeLabel(String(rec.paymentType ?? ""))} {orDash(r.chequeNo)}
      </div>
      <div>{orDash(rec.favouredTo)}</div>
      {bankRef && <div className="text-muted-foreground">Bank ref {bankRef}</div>}
      <div className="tabular-nums">{amountText(r.amount)}</div>
    </div>
  );
}

export function ChangesCell({ changes }: { changes?: MatchChange[] }) {
  const list = changes ?? [];
  const changed = list.filter((c) => c.changed);
  const same = list.length - changed.length;
  return (
    <div className="space-y-0.5">
      {changed.length === 0 && <div className="text-muted-foreground">No field changes.</div>}
      {changed.map((c) => (
        <div key={c.field}>
          <span className="text-muted-foreground">{FIELD_LABELS[c.field] ?? c.field}</span> <s>{changeValue(c.field, c.before)}</s> → {changeValue(c.field, c.after)}
        </div>
      ))}
      {same > 0 && (
        <div className="text-muted-foreground">
          {same} {same === 1 ? "field" : "fields"} unchanged
        </div>
      )}
    </div>
  );
}
