// Places the settings page keeps for cards built elsewhere: the scheduled backup and the
// application updates. Each renders nothing until its card is plugged in here.
export function BackupSettingsSlot() {
  return null;
}

export function ApplicationUpdatesSlot() {
  return null;
}
