import { PageTitle } from "@/components/frame/page-title";

export default function BankPaymentsPage() {
  return <PageTitle title="Bank Payments" />;
}
