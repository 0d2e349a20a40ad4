import { PageTitle } from "@/components/page-title";

export default function AdminUsersPage() {
  return <PageTitle title="Users" />;
}
