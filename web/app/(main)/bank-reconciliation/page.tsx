"use client";

import { StatementImportButton } from "@/components/reconciliation/statement-import-button";

export default function BankReconciliationPage() {
  return (
    <div className="flex items-center justify-between gap-4 p-6">
      <h1 className="text-2xl font-semibold">Bank Reconciliation</h1>
      <StatementImportButton onImported={() => window.dispatchEvent(new Event("ACTIVITY_REFRESH"))} />
    </div>
  );
}
