import { PageTitle } from "@/components/page-title";

export default function BankReconciliationPage() {
  return <PageTitle title="Bank Reconciliation" />;
}
