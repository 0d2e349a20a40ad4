import { PageTitle } from "@/components/frame/page-title";

export default function AdminSettingsPage() {
  return <PageTitle title="Settings" />;
}
