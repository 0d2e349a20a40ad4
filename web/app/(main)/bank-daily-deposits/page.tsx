import { BankDailyDepositsPage } from "@/components/deposits/bank-daily-deposits-page";

export default function Page() {
  return <BankDailyDepositsPage />;
}
