"use client";
// The voucher's lines under Particulars, Debit and Credit, with the editable ones' ledger and
// amount, and the totals.
import { useState, type KeyboardEvent } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { formatNumber } from "@/lib/format";
import type { BankAllocation, VoucherLine } from "@/lib/server-api";
import type { LineEdit, VoucherTotals } from "@/lib/tally";

export interface VoucherLinesProps {
  lines: readonly VoucherLine[];
  edits: readonly LineEdit[];
  totals: VoucherTotals;
  onLineChange: (edit: LineEdit) => void;
}

export function VoucherLines({ lines, edits, totals, onLineChange }: VoucherLinesProps) {
  if (lines.length === 0) {
    return <p className="text-muted-foreground text-sm">Reconciliation updates an existing voucher. No new voucher lines are posted.</p>;
  }
  return (
    <div className="space-y-2">
      <table className="w-full text-sm">
        <thead>
          <tr className="text-muted-foreground border-b text-xs">
            <th className="py-1 text-left font-medium">Particulars</th>
            <th className="w-28 py-1 text-right font-medium">Debit</th>
            <th className="w-28 py-1 text-right font-medium">Credit</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => (
            <LineRow key={index} line={line} index={index} edit={edits.find((e) => e.index === index)} onChange={onLineChange} />
          ))}
          <tr className="border-t font-medium">
            <td className="py-1">Total</td>
            <td className="py-1 text-right tabular-nums">{formatNumber(totals.debit)}</td>
            <td className="py-1 text-right tabular-nums">{formatNumber(totals.credit)}</td>
          </tr>
        </tbody>
      </table>
      {!totals.balanced ? (
        <p className="text-sm text-amber-700 dark:text-amber-400">
          Debit and credit differ by {formatNumber(totals.difference)}. The credit side will be recalculated when the voucher is posted.
        </p>
      ) : null}
    </div>
  );
}

function LineRow({ line, index, edit, onChange }: { line: VoucherLine; index: number; edit?: LineEdit; onChange: (edit: LineEdit) => void }) {
  const [editing, setEditing] = useState(false);
  const [ledger, setLedger] = useState("");
  const [amount, setAmount] = useState("");
  const shownLedger = edit?.ledger ?? line.ledger;
  const shownAmount = edit ? Number(edit.amount) : line.amount;
  const debit = line.side === "Debit";
  const n = index + 1;

  const start = () => {
    setLedger(shownLedger);
    setAmount(String(edit?.amount ?? line.amount));
    setEditing(true);
  };
  const save = () => {
    const trimmed = ledger.trim();
    const value = Number(amount.trim());
    if (trimmed === "" || amount.trim() === "" || !Number.isFinite(value) || value <= 0) return;
    onChange({ index, ledger: trimmed, amount: amount.trim() });
    setEditing(false);
  };
  const keys = (e: KeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault();
      save();
    } else if (e.key === "Escape") {
      e.preventDefault();
      setEditing(false);
    }
  };
  const amountCell = (side: boolean) => {
    if (!side) return <span className="text-muted-foreground">—</span>;
    if (editing && debit)
      return (
        <Input
          aria-label={`Credit amount for line ${n}`}
          inputMode="decimal"
          className="h-7 text-right"
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
          onKeyDown={keys}
        />
      );
    return <span className="tabular-nums">{formatNumber(shownAmount)}</span>;
  };

  return (
    <tr className="border-b align-top last:border-0" data-voucher-line={n}>
      <td className="py-1 pr-2">
        {editing ? (
          <div className="space-y-1" data-voucher-edit="">
            <Input aria-label={`Ledger for line ${n}`} className="h-7" autoFocus value={ledger} onChange={(e) => setLedger(e.target.value)} onKeyDown={keys} />
            <div className="flex gap-1">
              <Button type="button" size="sm" className="h-7" onClick={save}>
                Save
              </Button>
              <Button type="button" size="sm" variant="ghost" className="h-7" onClick={() => setEditing(false)}>
                Cancel
              </Button>
            </div>
          </div>
        ) : (
          <div className="flex items-start gap-2">
            <span className="font-medium">{shownLedger}</span>
            {line.editable ? (
              <Button type="button" variant="link" size="sm" className="ml-auto h-auto p-0 text-xs" aria-label={`Edit line ${n}`} onClick={start}>
                Edit
              </Button>
            ) : null}
          </div>
        )}
        {line.billName ? (
          <div className="text-muted-foreground text-xs">
            {line.billType || "Bill"} {line.billName}
          </div>
        ) : null}
        {line.bank ? <BankAllocationBox bank={line.bank} /> : null}
      </td>
      <td className="py-1 text-right">{amountCell(debit)}</td>
      <td className="py-1 text-right">{amountCell(!debit)}</td>
    </tr>
  );
}

function BankAllocationBox({ bank }: { bank: BankAllocation }) {
  const transfer = (bank.transactionType ?? "").toLowerCase().includes("transfer");
  const rows: [string, string | null | undefined][] = [
    ["Trans type", bank.transactionType],
    [transfer ? "UTR no." : "Cheque no.", bank.instrumentNumber],
    ["Chq date", bank.instrumentDate],
    ["Mode", bank.transferMode],
    ["Favouring", bank.paymentFavouring],
    ["Bank", bank.bankName],
    ["Cross", bank.chequeCrossComment],
  ];
  return (
    <div className="bg-muted/50 mt-1 rounded-md border px-2 py-1 text-xs">
      <div className="font-medium">Bank allocation</div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-2">
        {rows
          .filter(([label, v]) => label === "Trans type" || (v != null && v !== ""))
          .map(([label, v]) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd>{v ?? ""}</dd>
            </div>
          ))}
      </dl>
    </div>
  );
}
