import { PageTitle } from "@/components/page-title";

export default function AdminSettingsPage() {
  return <PageTitle title="Settings" />;
}
