import { ApplicationUpdatesCard } from "@/components/updates";

// Places the settings page keeps for cards built elsewhere: the scheduled backup and the
// application updates.
export function BackupSettingsSlot() {
  return null;
}

export function ApplicationUpdatesSlot() {
  return <ApplicationUpdatesCard />;
}
