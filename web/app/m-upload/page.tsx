import { PageTitle } from "@/components/frame/page-title";

export default function MobileUploadPage() {
  return <PageTitle title="Phone Upload" />;
}
