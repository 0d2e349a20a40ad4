import { PageTitle } from "@/components/page-title";

export default function AdminServerPage() {
  return <PageTitle title="Server Settings" />;
}
