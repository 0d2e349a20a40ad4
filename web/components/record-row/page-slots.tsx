"use client";
// The parts every record page plugs into its table: a cell's field history on hover, a record's
// full history from its actions menu (limited to the columns the user may see), and the
// toolbar's page settings (changed by administrators only; the server refuses anyone else), and
// the document viewer and attach dialog of the documents cell.
import { useMemo } from "react";

import { DOCUMENT_TABLE_SLOTS } from "@/components/documents/record-table-slots";
import type { CellWrapperProps, RecordHistoryProps, RecordTableSlots, SettingsButtonProps } from "@/components/record-table";
import { CellHistoryPopover, RecordHistoryDialog } from "@/components/record-table/history";
import { PageSettingsDialog } from "@/components/record-table/settings";

// Off while the table edits a row: the popover reads that from the table itself.
function HistoryCell({ kind, recordId, columnId, children }: CellWrapperProps) {
  return (
    <CellHistoryPopover entityType={kind} entityId={recordId} field={columnId}>
      {children}
    </CellHistoryPopover>
  );
}

export function useRecordTableSlots(isAdmin: boolean, allowedColumns: readonly string[] | undefined, others?: RecordTableSlots): RecordTableSlots {
  return useMemo(() => {
    const visibleFields = allowedColumns ?? null;
    function RecordHistory({ open, onOpenChange, kind, recordId, title }: RecordHistoryProps) {
      return <RecordHistoryDialog entityType={kind} entityId={recordId} isOpen={open} onOpenChange={onOpenChange} title={title} visibleFields={visibleFields} />;
    }
    function SettingsButton({ tableId, data }: SettingsButtonProps) {
      return <PageSettingsDialog tableId={tableId} data={data} canEdit={isAdmin} />;
    }
    return { ...DOCUMENT_TABLE_SLOTS, ...others, CellWrapper: HistoryCell, RecordHistory, SettingsButton };
  }, [isAdmin, allowedColumns, others]);
}
