"use client";

import { ReconciliationView } from "@/components/reconciliation/reconciliation-view";

export default function BankReconciliationPage() {
  return <ReconciliationView />;
}
