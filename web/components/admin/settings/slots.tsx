import { BackupSettingsCard } from "@/components/admin/backup/backup-settings-card";
import { ApplicationUpdatesCard } from "@/components/updates";

// The cards of the settings page that live with their own subsystems: the scheduled backup and
// the application updates.
export function BackupSettingsSlot() {
  return <BackupSettingsCard />;
}

export function ApplicationUpdatesSlot() {
  return <ApplicationUpdatesCard />;
}
