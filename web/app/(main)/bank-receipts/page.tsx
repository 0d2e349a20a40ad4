import { BankReceiptsPage } from "@/components/receipts/bank-receipts-page";

export default function Page() {
  return <BankReceiptsPage />;
}
