import { AdminOnly } from "@/components/admin/admin-only";

import { MasterDataView } from "./master-data-view";

export function MasterDataPage() {
  return (
    <AdminOnly>
      <MasterDataView />
    </AdminOnly>
  );
}
