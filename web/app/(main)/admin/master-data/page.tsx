import { PageTitle } from "@/components/frame/page-title";

export default function AdminMasterDataPage() {
  return <PageTitle title="Master Data" />;
}
