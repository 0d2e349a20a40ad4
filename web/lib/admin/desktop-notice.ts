// The platform's desktop notifications, asked for permission only when one is to be shown.
export async function showDesktopNotice(title: string, body: string): Promise<boolean> {
  if (typeof Notification === "undefined") return false;
  let permission = Notification.permission;
  if (permission !== "granted") permission = await Notification.requestPermission();
  if (permission !== "granted") return false;
  new Notification(title, { body });
  return true;
}
