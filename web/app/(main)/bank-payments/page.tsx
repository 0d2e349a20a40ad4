import { BankPaymentsPage } from "@/components/payments/bank-payments-page";

export default function Page() {
  return <BankPaymentsPage />;
}
