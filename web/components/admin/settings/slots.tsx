import { BackupSettingsCard } from "@/components/admin/backup/backup-settings-card";
import type { BackupCardState } from "@/components/admin/backup/use-backup-card";
import { ApplicationUpdatesCard } from "@/components/updates";

export { useBackupCard } from "@/components/admin/backup/use-backup-card";

// The cards of the settings page that live with their own subsystems: the scheduled backup and
// the application updates.
export function BackupSettingsSlot({ backup }: { backup: BackupCardState }) {
  return <BackupSettingsCard backup={backup} />;
}

export function ApplicationUpdatesSlot() {
  return <ApplicationUpdatesCard />;
}
