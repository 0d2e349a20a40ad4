"use client";
// The review of the server's matches of unchecked receipts against Tally vouchers: tiles, three
// tabs, a payment type filter and sort on the matched tab, selection, and the confirm.
import { Link2, LoaderCircle } from "lucide-react";

import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { formatCurrency, formatNumber } from "@/lib/format";
import { MATCH_SORTS, typeLabel, type MatchSort } from "@/lib/tally";

import { MatchTile, MatchedRow, MissTable } from "./tally-match-rows";
import { useTallyMatch, type TallyMatchOptions } from "./use-tally-match";

export type TallyMatchDialogProps = TallyMatchOptions;

export function TallyMatchDialog(props: TallyMatchDialogProps) {
  const { open, onOpenChange, year } = props;
  const review = useTallyMatch(props);

  return (
    <Dialog open={open} onOpenChange={(next) => !review.applying && onOpenChange(next)}>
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
          <MatchTile label="Matched" value={review.matched.length} detail={`${formatCurrency(review.matchedTotal)} available`} />
          <MatchTile label="Selected" value={review.sel.count} detail={formatCurrency(review.sel.total)} />
          <MatchTile label="Not found" value={review.preview?.notFound.length ?? 0} detail="No voucher selected" />
          <MatchTile label="Skipped" value={review.preview?.skipped.length ?? 0} detail="Already checked or cash" />
        </div>
        {review.preview && review.preview.warnings.length > 0 && (
          <div className="rounded border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-900" data-slot="match-warnings">
            {review.preview.warnings.join(" · ")}
          </div>
        )}
        {review.loading || !review.preview ? (
          <div className="text-muted-foreground flex items-center justify-center gap-2 py-12 text-sm">
            <LoaderCircle className="size-4 animate-spin" />
            Exporting and matching {year} Tally vouchers…
          </div>
        ) : (
          <Tabs value={review.tab} onValueChange={review.setTab} className="flex min-h-0 flex-1 flex-col">
            <div className="flex flex-wrap items-center gap-2">
              <TabsList>
                <TabsTrigger value="matched">Matched ({review.matched.length})</TabsTrigger>
                <TabsTrigger value="notFound">Not found ({review.preview.notFound.length})</TabsTrigger>
                <TabsTrigger value="skipped">Skipped ({review.preview.skipped.length})</TabsTrigger>
              </TabsList>
              {review.tab === "matched" && review.matched.length > 0 && (
                <div className="ml-auto flex items-center gap-2">
                  <Select value={review.filter} onValueChange={review.setFilter}>
                    <SelectTrigger size="sm" className="w-44" aria-label="Filter by payment type">
                      <SelectValue placeholder="Payment type" />
                    </SelectTrigger>
                    <SelectContent>
                      <SelectItem value="all">All payment types</SelectItem>
                      {review.types.map((t) => (
                        <SelectItem key={t} value={t}>
                          {typeLabel(t)}
                        </SelectItem>
                      ))}
                    </SelectContent>
                  </Select>
                  <Select value={review.sort} onValueChange={(v) => review.setSort(v as MatchSort)}>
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
                  <Button size="sm" variant="outline" onClick={review.toggleAllVisible}>
                    {review.everyVisible ? "Clear" : "Select all"}
                  </Button>
                </div>
              )}
            </div>
            <TabsContent value="matched" className="min-h-0 flex-1 overflow-auto">
              {review.matched.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No unchecked receipts matched a Tally voucher.</p>
              ) : review.visible.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No matched receipts match this filter.</p>
              ) : (
                <table className="w-full text-xs" data-slot="matched-table">
                  <thead className="bg-background sticky top-0 z-10">
                    <tr className="text-left">
                      <th className="w-8 p-2">
                        <Checkbox aria-label="Select all matched receipts" checked={review.everyVisible} onCheckedChange={review.toggleAllVisible} />
                      </th>
                      <th className="p-2">Receipt</th>
                      <th className="p-2">Match evidence</th>
                      <th className="p-2">Tally voucher</th>
                      <th className="p-2">Old → new</th>
                      <th className="p-2">Warnings</th>
                    </tr>
                  </thead>
                  <tbody>
                    {review.visible.map((m) => (
                      <MatchedRow key={String(m.receipt.id)} m={m} checked={review.selected.has(String(m.receipt.id))} onToggle={() => review.toggle(String(m.receipt.id))} />
                    ))}
                  </tbody>
                </table>
              )}
            </TabsContent>
            <TabsContent value="notFound" className="min-h-0 flex-1 overflow-auto">
              {review.preview.notFound.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">Every receipt found a Tally voucher.</p>
              ) : (
                <MissTable rows={review.preview.notFound} withWarnings />
              )}
            </TabsContent>
            <TabsContent value="skipped" className="min-h-0 flex-1 overflow-auto">
              {review.preview.skipped.length === 0 ? (
                <p className="text-muted-foreground p-6 text-center text-sm">No receipts were skipped.</p>
              ) : (
                <MissTable rows={review.preview.skipped} withWarnings={false} />
              )}
            </TabsContent>
          </Tabs>
        )}
        <DialogFooter className="items-center sm:justify-between">
          <span className="text-muted-foreground text-sm" data-slot="match-footer">
            {review.sel.count} of {review.matched.length} matched receipts selected · AED {formatNumber(review.sel.total)}
          </span>
          <span className="flex gap-2">
            <Button variant="outline" disabled={review.applying} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button disabled={review.loading || review.applying || review.sel.count === 0} onClick={() => void review.confirm()}>
              {review.applying && <LoaderCircle className="size-4 animate-spin" />}
              Confirm ({review.sel.count})
            </Button>
          </span>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
