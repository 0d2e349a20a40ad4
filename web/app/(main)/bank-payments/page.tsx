import { PageTitle } from "@/components/page-title";

export default function BankPaymentsPage() {
  return <PageTitle title="Bank Payments" />;
}
