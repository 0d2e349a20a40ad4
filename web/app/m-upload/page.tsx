import { PageTitle } from "@/components/page-title";

export default function MobileUploadPage() {
  return <PageTitle title="Phone Upload" />;
}
