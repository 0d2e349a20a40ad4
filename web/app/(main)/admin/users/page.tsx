import { PageTitle } from "@/components/frame/page-title";

export default function AdminUsersPage() {
  return <PageTitle title="Users" />;
}
