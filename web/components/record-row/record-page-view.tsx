"use client";
// The body every record page shares: the title beside the page's own header buttons, a spinner
// while the year loads (a refused first list shows why, with Retry), and the record table with the page's row, deletes, alerts, history and
// settings wired. A page keeps only its kind, columns, row and header buttons.
import { LoaderCircle } from "lucide-react";
import { useCallback, useMemo, useRef, type ComponentType, type ReactNode } from "react";

import {
  RecordTable,
  useDeletePermission,
  useRowAlerts,
  type ActionItem,
  type InlineRowProps,
  type RecordColumnDef,
  type RecordTableSlots,
} from "@/components/record-table";
import { ErrorDisplay } from "@/components/frame/error-display";
import { HistoryColumnsContext, HistoryUserContext } from "@/components/record-table/history";
import { TallyPostProvider } from "@/components/tally/tally-post-provider";
import { parseStringList } from "@/lib/format";
import { ENTITY_NAMES } from "@/lib/records/kinds";
import type { User } from "@/lib/server-api";

import { DeleteRecordMenuItem } from "./delete-record-menu-item";
import { useCreateChecks } from "./create-checks";
import { useRecordTableSlots } from "./page-slots";
import { RecordListContext } from "./record-list-context";
import type { RecordPageKind, RecordPageState } from "./use-record-page";

type Rec = { id: string | number } & Record<string, unknown>;

const NO_RECORDS: readonly never[] = [];

/** The columns the user may see of a table; undefined when the user is not limited. */
export function allowedColumnsOf(user: User | null, tableId: string): string[] | undefined {
  const entry = user?.permissions?.find((p) => p.tableId === tableId);
  return entry ? parseStringList(entry.allowedColumns) : undefined;
}

export interface RecordPageViewProps<T extends Rec> {
  title: string;
  /** The page's data-slot, e.g. "bank-payments". */
  slot: string;
  kind: RecordPageKind<T>;
  page: RecordPageState<T>;
  columns: RecordColumnDef<T>[];
  inlineRow: ComponentType<InlineRowProps<T>>;
  /** The page's own header buttons. */
  actions?: ReactNode;
  /** Administrators see alerts on these rows ("payments" or "receipts"). */
  alerts?: "payments" | "receipts";
  /** The table's Tally flag cells post through the page's provider. */
  tally?: boolean;
  /** Further parts for the table (documents); history and settings are always there. */
  slots?: RecordTableSlots;
}

export function RecordPageView<T extends Rec>(props: RecordPageViewProps<T>) {
  const { title, slot, kind, page, columns, inlineRow, actions, alerts, tally } = props;
  const canDelete = useDeletePermission(kind.kind);
  const rowAlerts = useRowAlerts(alerts ? page.records : NO_RECORDS, alerts ?? "payments", page.user?.role);
  const allowedColumns = useMemo(() => allowedColumnsOf(page.user, kind.tableId), [page.user, kind.tableId]);
  const slots = useRecordTableSlots(page.user?.role === "ADMIN", allowedColumns, props.slots);
  const historyUser = useMemo(() => (page.user ? { id: page.user.id, name: page.user.name, role: page.user.role } : null), [page.user]);
  const { deleteRecord } = page;
  const customActions = useCallback(
    (record: T): ActionItem[] => {
      if (!canDelete) return [];
      // Some pages show a failed delete themselves and do not tell the menu item.
      const onDelete = () => (kind.menuKeepsDeleteFailure === false ? deleteRecord(record).catch(() => {}) : deleteRecord(record));
      return [{ label: "Delete", onSelect: () => {}, render: () => <DeleteRecordMenuItem noun={kind.noun} onDelete={onDelete} /> }];
    },
    [canDelete, deleteRecord, kind],
  );
  const { reloadList, listedIds } = page;
  const userRef = useRef(page.user);
  userRef.current = page.user;
  const checks = useCreateChecks({ kind: kind.kind, entityName: ENTITY_NAMES[kind.kind] ?? kind.kind, reload: reloadList, user: () => userRef.current });
  const listAccess = useMemo(() => ({ listedIds, checks, readStored: () => reloadList() }), [listedIds, checks, reloadList]);
  const initialPreferences = useMemo(
    () => ({ sorting: [{ id: "slNo", desc: true }], ...(page.preferences ?? {}) }),
    // Read once per load: later changes of the list do not reset the layout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [page.loadedYear, page.preferences],
  );

  const body = (
    <div className="flex h-full flex-col gap-3 p-4" data-slot={slot}>
      <div className="flex items-center gap-2">
        <h1 className="text-xl font-semibold">{title}</h1>
        <div className="ml-auto flex gap-2">{actions}</div>
      </div>
      {!page.loading && page.loadedYear === null && page.loadError !== null ? (
        <div className="flex flex-1 items-start justify-center pt-10">
          <ErrorDisplay title={`Failed to load ${title.toLowerCase()}`} message={page.loadError} onRetry={page.retry} />
        </div>
      ) : page.loading || page.loadedYear === null ? (
        <div className="flex flex-1 items-center justify-center" data-slot="page-loading">
          <LoaderCircle className="text-muted-foreground size-6 animate-spin" />
        </div>
      ) : (
        <div className="min-h-0 flex-1">
          <RecordTable<T>
            key={page.loadedYear}
            columns={columns}
            data={page.records}
            entityType={kind.kind}
            tableId={kind.tableId}
            inlineAddRow={inlineRow}
            onUpdate={page.onUpdate}
            allowedColumns={allowedColumns}
            initialPreferences={initialPreferences}
            preferencesUnavailable={page.preferencesUnavailable}
            initialDocumentConfigs={page.documentConfigs}
            requiredFields={page.requiredFields}
            pageConfig={page.pageConfig}
            customActions={customActions}
            onBatchDelete={page.onBatchDelete}
            enableRowSelection
            rowAlerts={alerts ? rowAlerts : undefined}
            slots={slots}
          />
        </div>
      )}
    </div>
  );
  const withList = (
    <RecordListContext.Provider value={listAccess}>
      <HistoryUserContext.Provider value={historyUser}>
        <HistoryColumnsContext.Provider value={allowedColumns ?? null}>{body}</HistoryColumnsContext.Provider>
      </HistoryUserContext.Provider>
    </RecordListContext.Provider>
  );
  return tally ? <TallyPostProvider onRowUpdate={page.onTallyRowUpdate as never} onRowPatch={page.onTallyRowPatch}>{withList}</TallyPostProvider> : withList;
}
