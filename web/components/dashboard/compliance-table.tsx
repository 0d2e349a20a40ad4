"use client";
// The records of one kind with one column per document type: what is missing stands out, and
// each cell uploads, shows or removes that type's files.
import { ArrowDown, ArrowUp, ArrowUpDown, Search } from "lucide-react";
import { memo, useCallback, useMemo, useState } from "react";

import { RecordDetailDialog } from "@/components/reconciliation/record-detail-dialog";
import { Input } from "@/components/ui/input";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import type { DashRecord } from "@/lib/dashboard/figures";
import { formatEnumLabel } from "@/lib/format";
import { cn } from "@/lib/utils";

import { cellText, COLUMN_SETS, compareBy, matchesSearch, type ColumnSet, type DataColumn } from "./compliance-columns";
import { ComplianceDocCell } from "./compliance-doc-cell";

type Sort = { id: string; desc: boolean } | null;

// A row redraws only when its record or its selection changes, not on every search keystroke.
const ComplianceRow = memo(function ComplianceRow({
  record: r,
  kind,
  cols,
  documentTypes,
  selected,
  onSelect,
  onOpen,
}: {
  record: DashRecord;
  kind: string;
  cols: readonly DataColumn[];
  documentTypes: readonly string[];
  selected: boolean;
  onSelect: (id: string) => void;
  onOpen: (r: DashRecord) => void;
}) {
  const id = String(r.id);
  const select = useCallback(() => onSelect(id), [onSelect, id]);
  return (
    <TableRow data-slot="compliance-row" data-id={id} data-state={selected ? "selected" : undefined} className={cn("cursor-pointer", selected && "bg-muted")} onClick={() => onOpen(r)}>
      {cols.map((c) => (
        <TableCell key={c.id} className={c.kind === "number" ? "tabular-nums" : undefined}>
          {cellText(c, r)}
        </TableCell>
      ))}
      {documentTypes.map((t) => (
        <TableCell key={t} className="text-center">
          <ComplianceDocCell kind={kind} recordId={r.id as string} record={r} type={t} optional={t === "OTHERS"} onSelect={select} />
        </TableCell>
      ))}
    </TableRow>
  );
});

// Ascending, descending, none.
const nextSort = (sort: Sort, id: string): Sort => (sort?.id !== id ? { id, desc: false } : sort.desc ? null : { id, desc: true });

export function ComplianceTable({
  records,
  kind,
  columns,
  documentTypes,
}: {
  records: DashRecord[];
  kind: string;
  columns: ColumnSet;
  documentTypes: readonly string[];
}) {
  const cols = COLUMN_SETS[columns];
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<Sort>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [detail, setDetail] = useState<DashRecord | null>(null);

  const open = useCallback((r: DashRecord) => {
    setSelected(String(r.id));
    setDetail(r);
  }, []);

  const rows = useMemo(() => {
    const found = records.filter((r) => matchesSearch(cols, r, search));
    const col = sort ? cols.find((c) => c.id === sort.id) : undefined;
    if (!col || !sort) return found;
    return [...found].sort((a, b) => (sort.desc ? -1 : 1) * compareBy(col, a, b));
  }, [records, cols, search, sort]);

  if (records.length === 0) return <p className="text-muted-foreground py-10 text-center text-sm">No records found</p>;

  return (
    <div data-slot="compliance-table" data-kind={kind} className="space-y-2">
      <div className="flex items-center justify-end gap-2">
        <span className="text-muted-foreground text-xs" data-slot="match-count">
          {rows.length} of {records.length}
        </span>
        <div className="relative w-64">
          <Search className="text-muted-foreground absolute top-2.5 left-2 size-4" />
          <Input value={search} onChange={(e) => setSearch(e.target.value)} placeholder="Search..." className="h-9 pl-8" aria-label="Search records" />
        </div>
      </div>
      <div className="max-h-[60vh] overflow-auto rounded-md border">
        <Table>
          <TableHeader className="bg-background sticky top-0 z-10">
            <TableRow>
              {cols.map((c) => (
                <TableHead key={c.id}>
                  <button type="button" className="flex items-center gap-1" onClick={() => setSort((s) => nextSort(s, c.id))}>
                    {c.header}
                    {sort?.id === c.id ? sort.desc ? <ArrowDown className="size-3" /> : <ArrowUp className="size-3" /> : <ArrowUpDown className="size-3 opacity-40" />}
                  </button>
                </TableHead>
              ))}
              {documentTypes.map((t) => (
                <TableHead key={t} className="w-[90px] min-w-[80px] text-center">
                  {formatEnumLabel(t)}
                </TableHead>
              ))}
            </TableRow>
          </TableHeader>
          <TableBody>
            {rows.length === 0 ? (
              <TableRow>
                <TableCell colSpan={cols.length + documentTypes.length} className="text-muted-foreground py-8 text-center">
                  {search.trim() ? `No records match "${search}".` : "No results match your filters"}
                </TableCell>
              </TableRow>
            ) : (
              rows.map((r) => (
                <ComplianceRow
                  key={String(r.id)}
                  record={r}
                  kind={kind}
                  cols={cols}
                  documentTypes={documentTypes}
                  selected={selected === String(r.id)}
                  onSelect={setSelected}
                  onOpen={open}
                />
              ))
            )}
          </TableBody>
        </Table>
      </div>
      {rows.length > 0 && rows.length < records.length && (
        <p className="text-muted-foreground text-xs">
          Showing {rows.length} of {records.length} records
        </p>
      )}
      <RecordDetailDialog
        open={detail !== null}
        onOpenChange={(open) => {
          if (open) return;
          setDetail(null);
          setSelected(null);
        }}
        record={detail}
        entityType={kind}
        entityId={detail ? String(detail.id) : null}
      />
    </div>
  );
}
