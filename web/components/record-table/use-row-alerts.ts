"use client";

import { useMemo } from "react";

import { computeRowAlerts, type AlertRecord, type RowAlerts } from "@/lib/records/table";

/** One alert per record for an administrator ("payments" or "receipts"); none for anyone else. */
export function useRowAlerts(records: readonly AlertRecord[], which: "payments" | "receipts", role: string | null | undefined): RowAlerts {
  return useMemo(() => computeRowAlerts(records, which, role), [records, which, role]);
}
