import { AdminOnly } from "@/components/admin/admin-only";
import { SettingsPage } from "@/components/admin/settings/settings-page";

export default function AdminSettingsPage() {
  return (
    <AdminOnly>
      <SettingsPage />
    </AdminOnly>
  );
}
