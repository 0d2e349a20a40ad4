import { BankPaymentsView } from "@/components/record-pages/bank-payments-view";

export default function BankPaymentsPage() {
  return <BankPaymentsView />;
}
