import { PageTitle } from "@/components/page-title";

export default function DashboardPage() {
  return <PageTitle title="Dashboard" />;
}
