import { PageTitle } from "@/components/frame/page-title";

export default function BankReconciliationPage() {
  return <PageTitle title="Bank Reconciliation" />;
}
