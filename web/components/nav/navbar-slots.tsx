// Places in the top bar for the action inbox button and the activity button (with its sheet
// and the global undo and redo keys); empty until those components exist.
export function ActionInboxSlot() {
  return null;
}

export function ActivitySlot() {
  return null;
}
