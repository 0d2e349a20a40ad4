import { PageTitle } from "@/components/frame/page-title";

export default function BankReceiptsPage() {
  return <PageTitle title="Bank Receipts" />;
}
