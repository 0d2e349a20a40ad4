// Places in the top bar for the action inbox button and the activity button (with its sheet
// and the global undo and redo keys).
import { ActivityButton } from "@/components/activity/activity-button";
import { ActionInbox } from "@/components/inbox/action-inbox";

export function ActionInboxSlot() {
  return <ActionInbox />;
}

export function ActivitySlot() {
  return <ActivityButton />;
}
