"use client";

import { Plus, X } from "lucide-react";

import type { FieldProps } from "@/components/admin/use-edited-form";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import type { BankRow } from "@/lib/admin/tally-settings";

export function TallyBankRows({ field, rows, onRows }: { field: FieldProps; rows: BankRow[]; onRows: (rows: BankRow[]) => void }) {
  const set = (i: number, patch: Partial<BankRow>) => onRows(rows.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">Bank short code → Tally bank name</span>
        <Button size="sm" variant="outline" onClick={() => onRows([...rows, { code: "", name: "" }])}>
          <Plus /> Add bank
        </Button>
      </div>
      <div className="flex flex-col gap-2 rounded-md border p-2">
        {rows.length === 0 ? (
          <p className="text-muted-foreground p-2 text-sm">No banks mapped.</p>
        ) : (
          rows.map((r, i) => (
            <div key={i} className="flex items-center gap-2">
              <Input
                {...field}
                aria-label="Bank short code"
                placeholder="CBD"
                className="w-28 font-mono uppercase"
                value={r.code}
                onChange={(e) => set(i, { code: e.target.value.toUpperCase() })}
              />
              <Input
                {...field}
                aria-label="Tally bank name"
                placeholder="Commercial Bank of Dubai (UAE)"
                value={r.name}
                onChange={(e) => set(i, { name: e.target.value })}
              />
              <Button
                variant="ghost"
                size="icon"
                aria-label={`Remove the ${r.code || "new"} bank mapping`}
                onClick={(e) => {
                  e.currentTarget.blur();
                  onRows(rows.filter((_, j) => j !== i));
                }}
              >
                <X />
              </Button>
            </div>
          ))
        )}
      </div>
      <p className="text-muted-foreground text-xs">
        A receipt posts its bank code as the Tally master named here, and both voucher narrations show it. A code with no
        row sends no bank name, and the preview says so.
      </p>
    </div>
  );
}
