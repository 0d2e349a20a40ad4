import { PageTitle } from "@/components/page-title";

export default function AdminMasterDataPage() {
  return <PageTitle title="Master Data" />;
}
