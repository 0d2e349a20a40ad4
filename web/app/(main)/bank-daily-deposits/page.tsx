import { PageTitle } from "@/components/frame/page-title";

export default function BankDailyDepositsPage() {
  return <PageTitle title="Bank Daily Deposits" />;
}
