import { PageTitle } from "@/components/page-title";

export default function BankReceiptsPage() {
  return <PageTitle title="Bank Receipts" />;
}
