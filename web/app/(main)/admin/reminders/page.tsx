import { AdminOnly } from "@/components/admin/admin-only";
import { RemindersPage } from "@/components/admin/reminders/reminders-page";

export default function AdminRemindersPage() {
  return (
    <AdminOnly>
      <RemindersPage />
    </AdminOnly>
  );
}
