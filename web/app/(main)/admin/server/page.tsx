import { AdminOnly } from "@/components/admin/admin-only";
import { ServerSettingsPage } from "@/components/admin/server/server-settings-page";

export default function AdminServerPage() {
  return (
    <AdminOnly>
      <ServerSettingsPage />
    </AdminOnly>
  );
}
