import { PageTitle } from "@/components/page-title";

export default function AdminRemindersPage() {
  return <PageTitle title="Reminders" />;
}
