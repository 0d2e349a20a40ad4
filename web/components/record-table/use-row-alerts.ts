"use client";

import { useMemo, useState } from "react";

import { rowAlertsKeeper, type AlertRecord, type RowAlerts } from "@/lib/records/table";

/** One alert per record for an administrator ("payments" or "receipts"); none for anyone else. */
export function useRowAlerts(records: readonly AlertRecord[], which: "payments" | "receipts", role: string | null | undefined): RowAlerts {
  const [keeper] = useState(rowAlertsKeeper);
  return useMemo(() => keeper(records, which, role), [keeper, records, which, role]);
}
