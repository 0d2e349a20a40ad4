"use client";

import { LoaderCircle } from "lucide-react";
import { useEffect, useMemo, useState } from "react";

import { readTablePreferences, RecordTable, useRowAlerts, type TablePreferencesInput } from "@/components/record-table";
import { EVENTS } from "@/lib/constants";
import { parseStringList } from "@/lib/format";
import { AppLogger } from "@/lib/logger";
import { applyDataChanged } from "@/lib/records/data-changed";
import * as ServerApi from "@/lib/server-api";
import type { User } from "@/lib/server-api";
import { useYear } from "@/lib/year";

import { PAYMENT_COLUMNS, type PaymentRow } from "./payment-columns";

const TABLE_ID = "bank-payments";
const COLUMN_IDS = PAYMENT_COLUMNS.map((c) => String((c as { accessorKey?: string }).accessorKey));

interface Loaded {
  year: number;
  records: readonly PaymentRow[];
  prefs: TablePreferencesInput;
  prefsUnavailable: boolean;
  user: User | null;
}

function allowedColumnsOf(user: User | null): string[] | undefined {
  const entry = user?.permissions?.find((p) => p.tableId === TABLE_ID);
  return entry ? parseStringList(entry.allowedColumns) : undefined;
}

// The year's payments in the record table, read-only for now.
export function BankPaymentsView() {
  const { year } = useYear();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failed, setFailed] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    setLoaded(null);
    setFailed(null);
    (async () => {
      const prefsRead = ServerApi.getTablePreferences(TABLE_ID).then(
        (p) => ({ prefs: readTablePreferences(p, COLUMN_IDS), prefsUnavailable: false }),
        (error) => {
          AppLogger.warn("[BankPayments] Could not read table preferences:", error);
          return { prefs: {}, prefsUnavailable: true };
        },
      );
      const [records, { prefs, prefsUnavailable }, user] = await Promise.all([ServerApi.getBankPayments(year), prefsRead, ServerApi.getCurrentUser()]);
      // An answer for a year the user has left is dropped.
      if (current) setLoaded({ year, records: records as PaymentRow[], prefs, prefsUnavailable, user });
    })().catch((error) => {
      AppLogger.error("[BankPayments] Failed to load payments:", error);
      if (current) setFailed(ServerApi.formatError(error));
    });
    return () => {
      current = false;
    };
  }, [year]);

  useEffect(() => {
    const onChange = (e: Event) =>
      setLoaded((l) => {
        if (!l) return l;
        const records = applyDataChanged(l.records, "BANK_PAYMENT", (e as CustomEvent).detail);
        return records === l.records ? l : { ...l, records };
      });
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, []);

  const alerts = useRowAlerts(loaded?.records ?? [], "payments", loaded?.user?.role);
  const initialPreferences = useMemo<TablePreferencesInput | undefined>(
    () => (loaded ? { sorting: [{ id: "slNo", desc: true }], ...loaded.prefs } : undefined),
    // Read once per load: later record changes do not reset the layout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [loaded?.year, loaded?.prefs],
  );

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-slot="bank-payments">
      <h1 className="text-xl font-semibold">Bank Payments</h1>
      {failed ? (
        <p role="alert" className="text-destructive text-sm">
          {failed}
        </p>
      ) : !loaded ? (
        <div className="flex flex-1 items-center justify-center">
          <LoaderCircle className="text-muted-foreground size-6 animate-spin" />
        </div>
      ) : (
        <div className="min-h-0 flex-1">
          <RecordTable<PaymentRow>
            key={loaded.year}
            columns={PAYMENT_COLUMNS}
            data={loaded.records}
            entityType="BANK_PAYMENT"
            tableId={TABLE_ID}
            allowedColumns={allowedColumnsOf(loaded.user)}
            initialPreferences={initialPreferences}
            preferencesUnavailable={loaded.prefsUnavailable}
            rowAlerts={alerts}
          />
        </div>
      )}
    </div>
  );
}
