import { AdminOnly } from "@/components/admin/admin-only";
import { UserManagementClient } from "@/components/admin/users/user-management-client";

export default function AdminUsersPage() {
  return (
    <AdminOnly>
      <UserManagementClient />
    </AdminOnly>
  );
}
