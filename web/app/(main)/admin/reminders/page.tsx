import { PageTitle } from "@/components/frame/page-title";

export default function AdminRemindersPage() {
  return <PageTitle title="Reminders" />;
}
