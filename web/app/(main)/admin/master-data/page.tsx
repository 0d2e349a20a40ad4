import { MasterDataPage } from "@/components/admin/master-data/master-data-page";

export default function AdminMasterDataPage() {
  return <MasterDataPage />;
}
