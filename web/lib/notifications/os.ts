// Desktop notifications of the operating system, through the web view's permission and the
// native window's notification service; failures are logged, never passed on.
import { hasBridge } from "@/lib/bridge";
import { AppLogger } from "@/lib/logger";
import { isNotificationPermissionGranted, showOsNotification } from "@/lib/server-api";

async function permitted(): Promise<boolean> {
  const N = typeof window !== "undefined" ? window.Notification : undefined;
  let granted: boolean;
  if (N && N.permission !== "default") granted = N.permission === "granted";
  else granted = hasBridge() ? (await isNotificationPermissionGranted()) === true : false;
  if (!granted && N) granted = (await N.requestPermission()) === "granted";
  return granted;
}

/** `failure` is the log line's prefix when the notification cannot be shown. */
export async function sendOsNotification(title: string, body: string, failure = "Failed to send OS notification:"): Promise<void> {
  try {
    if (!(await permitted())) return;
    // Inside the program the window's own service shows it; in a plain browser, the web view.
    if (hasBridge()) await showOsNotification(title, body);
    else new window.Notification(title, { body });
  } catch (err) {
    AppLogger.error(failure, err);
  }
}

export interface NotificationText {
  title: string;
  body: string;
}

// One stays as it is; more become "n items need action" with the first two bodies.
export function summarizeNotifications(list: readonly NotificationText[]): NotificationText {
  if (list.length === 1) return list[0];
  const n = list.length;
  const firstTwo = list
    .slice(0, 2)
    .map((x) => x.body)
    .join(" · ");
  const tail = n > 2 ? `· and ${n - 2} more — open the notifications panel` : "— open the notifications panel";
  return { title: `${n} items need action`, body: `${firstTwo} ${tail}` };
}
