import { PageTitle } from "@/components/page-title";

export default function LoginPage() {
  return <PageTitle title="Login" />;
}
