"use client";
// Listens on every page for the server's notices: turns them into desktop notifications and
// toasts, keeps the inbox fresh, and on each connection catches up on what was missed.
import { usePathname } from "next/navigation";
import { useEffect, useRef } from "react";
import { toast } from "sonner";

import { useWs } from "@/components/frame/ws-provider";
import { actionInbox } from "@/lib/inbox/store";
import { AppLogger } from "@/lib/logger";
import { sendOsNotification, summarizeNotifications } from "@/lib/notifications/os";
import { createNotifier, handlePush, PUSH_EVENTS, type Notifier, type NotifyOutputs } from "@/lib/notifications/pushes";
import { getCurrentUser, getPendingNotifications, markNotificationsRead, type User } from "@/lib/server-api";

const outputs: NotifyOutputs = {
  os: (title, body) => void sendOsNotification(title, body),
  toast: (body, title) => toast.warning(body, { description: title }),
  refreshInbox: () => void actionInbox.refresh(),
};

async function catchUp(notifier: Notifier, current: () => boolean, readInbox: boolean): Promise<void> {
  try {
    if (readInbox) void actionInbox.refresh();
    const pending = await getPendingNotifications(50);
    if (!current() || pending.length === 0) return;
    const kept = pending.filter((n) => notifier.remember(typeof n.dedupKey === "string" ? n.dedupKey : ""));
    if (kept.length === 0) return;
    const summary = summarizeNotifications(kept.map((n) => ({ title: n.title ?? "", body: n.body ?? "" })));
    void sendOsNotification(summary.title, summary.body);
    toast.warning(summary.body, { description: summary.title });
    await markNotificationsRead(kept.map((n) => n.id));
  } catch (err) {
    AppLogger.warn("[Notifications] Catch-up failed:", err);
  }
}

export function NotificationProvider(): null {
  const pathname = usePathname();
  const { status } = useWs();
  const connected = status.connected;
  const notifier = useRef(createNotifier(outputs)).current;
  // undefined until the server has said who is signed in.
  const user = useRef<User | null | undefined>(undefined);

  useEffect(() => {
    const handlers = PUSH_EVENTS.map((event) => {
      const fn = (e: Event) => handlePush(event, (e as CustomEvent).detail, user.current, notifier, outputs);
      window.addEventListener(event, fn);
      return () => window.removeEventListener(event, fn);
    });
    return () => handlers.forEach((stop) => stop());
  }, [notifier]);

  // Each time the page connection comes up a new generation begins; answers of an older one,
  // or after the provider has gone, are dropped.
  const generation = useRef(0);
  const wasConnected = useRef(false);
  const gone = useRef(false);
  const caughtUp = useRef<string | null>(null);
  // The user whose inbox a catch-up read: a reconnection of the same user leaves the read to the
  // inbox's own read after a reconnection, so the list is not read twice.
  const inboxOf = useRef<unknown>(undefined);
  useEffect(() => {
    gone.current = false;
    return () => void (gone.current = true);
  }, []);
  if (connected !== wasConnected.current) {
    wasConnected.current = connected;
    if (connected) generation.current += 1;
  }

  // The user is asked again on each change of connection and of page, so a sign-in is seen;
  // the catch-up runs once per connection and user.
  useEffect(() => {
    const gen = generation.current;
    const current = () => !gone.current && gen === generation.current;
    getCurrentUser().then(
      (u) => {
        if (!current()) return;
        user.current = u ?? null;
        if (!connected || !u) return;
        const key = `${gen}:${u.id}`;
        if (caughtUp.current === key) return;
        caughtUp.current = key;
        const readInbox = inboxOf.current !== u.id;
        inboxOf.current = u.id;
        void catchUp(notifier, current, readInbox);
      },
      () => {},
    );
  }, [connected, pathname, notifier]);

  return null;
}
