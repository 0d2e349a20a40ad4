"use client";

// Records of one kind made from statement lines nobody recorded yet: the server sorts the lines
// into buckets, the user picks, fills in party and reference, moves lines in or out of the batch
// and confirms. Lines already matched in reconciliation are listed apart.
import { Ban, CheckCheck, Link2, Loader2, Plus, Search, Sparkles, X } from "lucide-react";
import { useMemo } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { UnansweredNote } from "@/components/ui/unanswered-note";
import { addLine, allShownSelected, editLine, filterLines, filterSkipped, ignoreLine, toggleSelected, toggleShown, type AutoAddTab } from "@/lib/reconciliation/auto-add";

import { AlreadyMatchedTable } from "./already-matched-table";
import { AutoAddLinesTable } from "./auto-add-lines-table";
import { AutoAddSummary } from "./auto-add-summary";
import { MatchedEntryDialog, useMatchedEntry } from "./matched-entry";
import { useAutoAdd } from "./use-auto-add";

export interface AutoAddDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entityType: "BANK_PAYMENT" | "BANK_RECEIPT";
  year: number;
  onAdded?: () => void;
}

export function AutoAddDialog({ open, onOpenChange, entityType, year, onAdded }: AutoAddDialogProps) {
  const a = useAutoAdd({ open, entityType, year, onOpenChange, onAdded });
  const entry = useMatchedEntry();
  const { state, setState, lists, totals, filter, tab } = a;
  const shownAdd = useMemo(() => filterLines(lists.add, "add", filter), [lists.add, filter]);
  const shownIgnored = useMemo(() => filterLines(lists.ignored, "ignored", filter), [lists.ignored, filter]);
  const skipped = useMemo(() => a.preview?.skipped ?? [], [a.preview]);
  const shownSkipped = useMemo(() => filterSkipped(skipped, filter), [skipped, filter]);
  const everyShown = allShownSelected(state, shownAdd);
  const receipts = entityType === "BANK_RECEIPT";
  const tableProps = {
    state,
    showBank: receipts,
    onToggle: (l: Parameters<typeof toggleSelected>[1]) => setState((s) => toggleSelected(s, l)),
    onEdit: (l: Parameters<typeof editLine>[1], field: "favouredTo" | "ref", value: string) => setState((s) => editLine(s, l, field, value)),
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !a.saving && onOpenChange(o)}>
      <DialogContent className="flex h-[min(96vh,1200px)] w-[min(98vw,1920px)] max-w-none flex-col sm:max-w-none" data-slot="auto-add-dialog">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Sparkles className="size-5" />
            Auto add · {receipts ? "Bank Receipts" : "Bank Payments"}
          </DialogTitle>
          <DialogDescription>
            Create ledger entries from statement lines. Lines whose cheque number (or date and amount) already exists are skipped — match statement lines to entries explicitly in Bank Reconciliation.
          </DialogDescription>
        </DialogHeader>
        <AutoAddSummary totals={totals} ignored={lists.ignored.length} matched={skipped.length} />
        {a.loading ? (
          <p className="text-muted-foreground flex flex-1 items-center justify-center gap-2 text-sm">
            <Loader2 className="size-4 animate-spin" /> Loading statement lines…
          </p>
        ) : (
          <Tabs value={tab} onValueChange={(v) => a.setTab(v as AutoAddTab)} className="min-h-0 flex-1">
            <div className="flex flex-wrap items-center gap-2">
              <TabsList>
                <TabsTrigger value="add"><Plus /> Add ({lists.add.length})</TabsTrigger>
                <TabsTrigger value="ignored"><Ban /> Ignored ({lists.ignored.length})</TabsTrigger>
                <TabsTrigger value="skipped"><Link2 /> Already matched ({skipped.length})</TabsTrigger>
              </TabsList>
              <div className="relative ml-auto w-80">
                <Search className="text-muted-foreground absolute top-2 left-2 size-4" />
                <Input className="h-8 pl-8" placeholder="Filter by description, cheque, party or reference…" aria-label="Filter statement lines" value={filter} onChange={(e) => a.setFilter(e.target.value)} />
              </div>
              {tab === "add" && (
                <Button size="sm" variant="outline" disabled={shownAdd.length === 0} onClick={() => setState((s) => toggleShown(s, shownAdd))}>
                  {everyShown ? <X /> : <CheckCheck />}
                  {everyShown ? " Clear" : " Select all"}
                </Button>
              )}
            </div>
            <TabsContent value="add" className="min-h-0 overflow-auto rounded border">
              <AutoAddLinesTable tab="add" lines={shownAdd} onMove={(l) => setState((s) => ignoreLine(s, String(l.statementId)))} {...tableProps} />
            </TabsContent>
            <TabsContent value="ignored" className="min-h-0 overflow-auto rounded border">
              <AutoAddLinesTable tab="ignored" lines={shownIgnored} onMove={(l) => setState((s) => addLine(s, l))} {...tableProps} />
            </TabsContent>
            <TabsContent value="skipped" className="min-h-0 overflow-auto rounded border">
              <AlreadyMatchedTable lines={shownSkipped} onOpen={entry.openLine} />
            </TabsContent>
          </Tabs>
        )}
        <DialogFooter className="items-center sm:justify-between">
          <div className="text-sm">
            <div data-slot="auto-add-footer">
              {totals.selectedCount} of {totals.readyCount} lines selected · AED {totals.selectedSum.toFixed(2)}
            </div>
            <div className="text-muted-foreground text-xs">Lines moved to or from Ignored are remembered only when at least one line is added.</div>
            {a.unanswered && <UnansweredNote />}
          </div>
          <span className="flex gap-2">
            <Button variant="outline" disabled={a.saving} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button disabled={totals.selectedCount === 0 || a.saving || a.loading || a.unanswered !== null} onClick={() => void a.confirm()}>
              {a.saving && <Loader2 className="size-4 animate-spin" />}
              Add selected ({totals.selectedCount})
            </Button>
          </span>
        </DialogFooter>
        <MatchedEntryDialog entry={entry} />
      </DialogContent>
    </Dialog>
  );
}
