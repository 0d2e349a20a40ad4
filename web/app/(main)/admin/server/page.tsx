import { PageTitle } from "@/components/frame/page-title";

export default function AdminServerPage() {
  return <PageTitle title="Server Settings" />;
}
