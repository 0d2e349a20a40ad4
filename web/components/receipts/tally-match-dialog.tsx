"use client";
// The review of the server's matches of unchecked receipts against Tally vouchers: tiles, three
// tabs, a payment type filter and sort on the matched tab, selection, and the confirm.
import { AlertTriangle, Link2, LoaderCircle } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { formatCurrency, formatNumber } from "@/lib/format";
import * as ServerApi from "@/lib/server-api";
import {
  MATCH_SORTS,
  allSelected,
  confirmRows,
  matchTypes,
  selectedTotal,
  showMatchDate,
  summariseConfirm,
  toggleVisible,
  typeLabel,
  visibleMatches,
  type MatchChange,
  type MatchMiss,
  type MatchPreview,
  type MatchReceiptSummary,
  type MatchRow,
  type MatchSort,
} from "@/lib/tally";
import { cn } from "@/lib/utils";

export interface TallyMatchDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  year: number;
  onApplied(rows: Record<string, unknown>[]): void;
}

const DASH = "\u2014";
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === "object" && e && "message" in e ? String((e as { message: unknown }).message) : String(e));
const orDash = (v: unknown) => (v === null || v === undefined || String(v).trim() === "" ? DASH : String(v));
const amountText = (v: unknown) => (typeof v === "number" ? formatCurrency(v) : DASH);

const TIERS: Record<string, [string, string]> = {
  CHEQUE: ["Cheque", "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300"],
  REFERENCE: ["Reference", "bg-blue-100 text-blue-800 dark:bg-blue-900/40 dark:text-blue-300"],
  AMOUNT_DATE: ["Amount + date", "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-300"],
};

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

function Warnings({ list }: { list?: string[] }) {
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

function ReceiptCell({ r }: { r: MatchReceiptSummary }) {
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

function ChangesCell({ changes }: { changes?: MatchChange[] }) {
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

function MissTable({ rows, withWarnings }: { rows: MatchMiss[]; withWarnings: boolean }) {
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

function Tile({ label, value, detail }: { label: string; value: number; detail: string }) {
  return (
    <div className="rounded-md border p-3" data-slot="match-tile" data-tile={label}>
      <div className="text-muted-foreground text-xs">{label}</div>
      <div className="text-2xl font-semibold tabular-nums">{value}</div>
      <div className="text-muted-foreground text-xs">{detail}</div>
    </div>
  );
}

export function TallyMatchDialog({ open, onOpenChange, year, onApplied }: TallyMatchDialogProps) {
  const [preview, setPreview] = useState<MatchPreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [applying, setApplying] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [tab, setTab] = useState("matched");
  const [filter, setFilter] = useState("all");
  const [sort, setSort] = useState<MatchSort>("slNo");
  const load = useRef(0);

  useEffect(() => {
    if (!open) {
      load.current += 1;
      return;
    }
    const tag = ++load.current;
    setPreview(null);
    setSelected(new Set());
    setTab("matched");
    setFilter("all");
    setSort("slNo");
    setLoading(true);
    ServerApi.previewTallyMatch(year).then(
      (answer) => {
        // An answer for a closed dialog or an earlier opening is dropped.
        if (tag !== load.current) return;
        const p = answer as unknown as MatchPreview;
        const clean: MatchPreview = { matched: p.matched ?? [], notFound: p.notFound ?? [], skipped: p.skipped ?? [], warnings: p.warnings ?? [] };
        setPreview(clean);
        setSelected(new Set(clean.matched.map((m) => String(m.receipt.id))));
        setLoading(false);
      },
      (error) => {
        if (tag !== load.current) return;
        setLoading(false);
        toast.error("Could not check receipts with Tally", { description: errorText(error) });
        onOpenChange(false);
      },
    );
  }, [open, year]); // eslint-disable-line react-hooks/exhaustive-deps

  const matched = useMemo(() => preview?.matched ?? [], [preview]);
  const visible = useMemo(() => visibleMatches(matched, filter, sort), [matched, filter, sort]);
  const types = useMemo(() => matchTypes(matched), [matched]);
  const sel = selectedTotal(matched, selected);
  const matchedTotal = matched.reduce((s, m) => s + (typeof m.receipt.amount === "number" ? m.receipt.amount : 0), 0);
  const everyVisible = allSelected(selected, visible);

  const toggle = (id: string) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const confirm = async () => {
    if (sel.count === 0 || applying) return;
    setApplying(true);
    try {
      const answer = await ServerApi.confirmTallyMatch({ year, rows: confirmRows(matched, selected) });
      const summary = summariseConfirm(answer.results ?? []);
      const options = summary.reason ? { description: summary.reason } : undefined;
      if (summary.kind === "error") toast.error(summary.text, options);
      else if (summary.kind === "warning") toast.warning(summary.text, options);
      else toast.success(summary.text, options);
      onApplied((answer.updatedRows ?? []) as unknown as Record<string, unknown>[]);
      onOpenChange(false);
    } catch (error) {
      toast.error("Could not apply Tally matches", { description: errorText(error) });
    } finally {
      setApplying(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !applying && onOpenChange(next)}>
      <DialogContent className="flex max-h-[min(96vh,1200px)] w-[98vw] max-w-[min(98vw,1920px)] flex-col sm:max-w-[min(98vw,1920px)]" data-slot="tally-match-dialog">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Link2 className="size-4" />
            Check with Tally · Bank Receipts {year}
          </DialogTitle>
          <DialogDescription>
            Match unchecked receipts to vouchers already in Tally. Review the evidence and field changes, then apply Bank entry in VELK only — nothing is
            written to Tally.
          </DialogDescription>
        </DialogHeader>
        <div className="grid grid-cols-4 gap-3">
          <Tile label="Matched" value={matched.length} detail={`${formatCurrency(matchedTotal)} available`} />
          <Tile label="Selected" value={sel.count} detail={formatCurrency(sel.total)} />
          <Tile label="Not found" value={preview?.notFound.length ?? 0} detail="No voucher selected" />
          <Tile label="Skipped" value={preview?.skipped.length ?? 0} detail="Already checked or cash" />
        </div>
        {preview && preview.warnings.length > 0 && (
          <div className="rounded border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-900" data-slot="match-warnings">
            {preview.warnings.join(" · ")}
          </div>
        )}
        {loading || !preview ? (
          <div className="text-muted-foreground flex items-center justify-center gap-2 py-12 text-sm">
            <LoaderCircle className="size-4 animate-spin" />
            Exporting and matching {year} Tally vouchers…
          </div>
        ) : (
          <Tabs value={tab} onValueChange={setTab} className="flex min-h-0 flex-1 flex-col">
            <div className="flex flex-wrap items-center gap-2">
              <TabsList>
                <TabsTrigger value="matched">Matched ({matched.length})</TabsTrigger>
                <TabsTrigger value="notFound">Not found ({preview.notFound.length})</TabsTrigger>
                <TabsTrigger value="skipped">Skipped ({preview.skipped.length})</TabsTrigger>
              </TabsList>
              {tab === "matched" && matched.length > 0 && (
                <div className="ml-auto flex items-center gap-2">
                  <Select value={filter} onValueChange={setFilter}>
                    <SelectTrigger size="sm" className="w-44" aria-label="Filter by payment type">
                      <SelectValue placeholder="Payment type" />
                    </SelectTrigger>
                    <SelectContent>
                      <SelectItem value="all">All payment types</SelectItem>
                      {types.map((t) => (
                        <SelectItem key={t} value={t}>
                          {typeLabel(t)}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                  <Select value={sort} onValueChange={(v) => setSort(v as MatchSort)}>
                    <SelectTrigger size="sm" className="w-48" aria-label="Sort matched receipts">
                      <SelectValue placeholder="Sort" />
                    </SelectTrigger>
                    <SelectContent>
                      {MATCH_SORTS.map(([key, label]) => (
                        <SelectItem key={key} value={key}>
                          {label}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                  <Button size="sm" variant="outline" onClick={() => setSelected((prev) => toggleVisible(prev, visible))}>
                    {everyVisible ? "Clear" : "Select all"}
                  </Button>
                </div>
              )}
            </div>
            <TabsContent value="matched" className="min-h-0 flex-1 overflow-auto">
              {matched.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No unchecked receipts matched a Tally voucher.</p>
              ) : visible.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No matched receipts match this filter.</p>
              ) : (
                <table className="w-full text-xs" data-slot="matched-table">
                  <thead className="bg-background sticky top-0 z-10">
                    <tr className="text-left">
                      <th className="w-8 p-2">
                        <Checkbox aria-label="Select all matched receipts" checked={everyVisible} onCheckedChange={() => setSelected((prev) => toggleVisible(prev, visible))} />
                      </th>
                      <th className="p-2">Receipt</th>
                      <th className="p-2">Match evidence</th>
                      <th className="p-2">Tally voucher</th>
                      <th className="p-2">Old → new</th>
                      <th className="p-2">Warnings</th>
                    </tr>
                  </thead>
                  <tbody>
                    {visible.map((m) => (
                      <MatchedRow key={String(m.receipt.id)} m={m} checked={selected.has(String(m.receipt.id))} onToggle={() => toggle(String(m.receipt.id))} />
                    ))}
                  </tbody>
                </table>
              )}
            </TabsContent>
            <TabsContent value="notFound" className="min-h-0 flex-1 overflow-auto">
              {preview.notFound.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">Every receipt found a Tally voucher.</p>
              ) : (
                <MissTable rows={preview.notFound} withWarnings />
              )}
            </TabsContent>
            <TabsContent value="skipped" className="min-h-0 flex-1 overflow-auto">
              {preview.skipped.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No receipts were skipped.</p>
              ) : (
                <MissTable rows={preview.skipped} withWarnings={false} />
              )}
            </TabsContent>
          </Tabs>
        )}
        <DialogFooter className="items-center sm:justify-between">
          <span className="text-muted-foreground text-sm" data-slot="match-footer">
            {sel.count} of {matched.length} matched receipts selected · AED {formatNumber(sel.total)}
          </span>
          <span className="flex gap-2">
            <Button variant="outline" disabled={applying} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button disabled={loading || applying || sel.count === 0} onClick={() => void confirm()}>
              {applying && <LoaderCircle className="size-4 animate-spin" />}
              Confirm ({sel.count})
            </Button>
          </span>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function MatchedRow({ m, checked, onToggle }: { m: MatchRow; checked: boolean; onToggle(): void }) {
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
