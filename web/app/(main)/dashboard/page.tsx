import { PageTitle } from "@/components/frame/page-title";

export default function DashboardPage() {
  return <PageTitle title="Dashboard" />;
}
