import { PageTitle } from "@/components/page-title";

export default function BankDailyDepositsPage() {
  return <PageTitle title="Bank Daily Deposits" />;
}
